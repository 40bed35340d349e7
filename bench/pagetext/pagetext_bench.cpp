// The text-mode comparison of one new copy against the old copy's kept text form, on a generated news
// page of about KB kilobytes in CHARSET (default utf-8): the new copy parsed once, then compared with
// dates, times and counters excused. Beside it, libxml2 alone parsing the same body and walking its text
// nodes, which is as fast as a text form through libxml2's tree can be.
//   pagetext_bench KB ROUNDS [CHARSET]   prints the median milliseconds of each
#include <libxml/HTMLparser.h>
#include <libxml/parserInternals.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "benchtimes.h"
#include "compare/pagetext.h"
#include "compare/textcompare.h"
#include "compare/textformfile.h"
#include "newspage.h"

namespace {

// Every text node's content, in document order, with libxml2 doing the decoding.
std::string LibxmlText(const QByteArray& Body, const QByteArray& Charset) {
  xmlDoc* doc = htmlReadMemory(
      Body.constData(), static_cast<int>(Body.size()), nullptr, Charset.constData(),
      HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET | XML_PARSE_HUGE);
  std::string text;
  for (xmlNode* node = xmlDocGetRootElement(doc); node;) {
    if (node->type == XML_TEXT_NODE) text += reinterpret_cast<const char*>(node->content);
    if (node->children && node->type == XML_ELEMENT_NODE) {
      node = node->children;
      continue;
    }
    while (node && !node->next) node = node->parent;
    if (node) node = node->next;
  }
  xmlFreeDoc(doc);
  return text;
}

// The same text through libxml2's SAX interface, which builds no tree: the least any parse of the body
// can cost, and so what a walk fed by the parser's events instead of a tree could save at most.
std::string LibxmlSaxText(const QByteArray& Body, const QByteArray& Charset) {
  htmlSAXHandler handler{};
  handler.characters = [](void* Context, const xmlChar* Chars, int Length) {
    static_cast<std::string*>(static_cast<htmlParserCtxtPtr>(Context)->_private)
        ->append(reinterpret_cast<const char*>(Chars), static_cast<size_t>(Length));
  };
  std::string text;
  htmlParserCtxtPtr context = htmlCreateMemoryParserCtxt(Body.constData(), static_cast<int>(Body.size()));
  std::memcpy(context->sax, &handler, sizeof handler);
  context->_private = &text;
  htmlCtxtUseOptions(context, HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                                  HTML_PARSE_NONET | XML_PARSE_HUGE);
  xmlSwitchToEncoding(context, xmlFindCharEncodingHandler(Charset.constData()));
  htmlParseDocument(context);
  htmlFreeParserCtxt(context);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const int kilobytes = argc > 1 ? atoi(argv[1]) : 2048;
  const int rounds = argc > 2 ? atoi(argv[2]) : 21;
  const QByteArray charset = argc > 3 ? argv[3] : "utf-8";
  const QByteArray old = Response(Encoded(NewsBody(kilobytes, 0), charset), charset);
  TPageText oldText = ReadPageText(old);
  NoteNoise(oldText);
  std::vector<double> parse, compare, libxml, sax, form;
  int changed = 0;
  for (int round = 1; round <= rounds; ++round) {
    const QByteArray body = Encoded(NewsBody(kilobytes, round), charset);
    const QByteArray fresh = Response(body, charset);
    QElapsedTimer timer;
    timer.start();
    TPageText newText = ReadPageText(fresh);
    parse.push_back(Milliseconds(timer));
    NoteNoise(newText);
    const TTextVerdict verdict = CompareTexts(newText, oldText, {true, {}, {}});
    compare.push_back(Milliseconds(timer));
    changed += verdict.Changed;
    timer.restart();
    const std::string text = LibxmlText(body, charset);
    libxml.push_back(Milliseconds(timer));
    timer.restart();
    const std::string saxText = LibxmlSaxText(body, charset);
    sax.push_back(Milliseconds(timer));
    if (text.empty() || saxText.empty()) return 2;
    // What a new process pays for the old copy's form instead of a parse: its key and its file's bytes.
    timer.restart();
    const auto read = ReadTextFormBytes(TextFormBytes(TextFormKey(old, {}), oldText));
    if (!std::holds_alternative<TStoredTextForm>(read) || TextFormKey(old, {}).CopySize == 0) return 2;
    form.push_back(Milliseconds(timer));
  }
  std::printf(
      "%d KB %s page (%lld bytes): parse %.2f ms, parse and compare %.2f ms, libxml2 alone %.2f ms, "
      "libxml2's SAX without a tree %.2f ms, the kept form written and read %.2f ms (median of %d); %d "
      "counted as changed\n",
      kilobytes, charset.constData(), static_cast<long long>(old.size()), Median(parse), Median(compare),
      Median(libxml), Median(sax), Median(form), rounds, changed);
  return changed == 0 ? 0 : 1;
}
