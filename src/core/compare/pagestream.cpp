#include "compare/pagestream.h"

#include <libxml/HTMLparser.h>
#include <libxml/parserInternals.h>

#include <cstring>

#include "compare/layoutcounters.h"
#include "compare/pageparse.h"
#include "compare/textbuilder.h"

namespace {

// An open element as the walk over the tree would have seen it.
struct TOpen {
  const void* Id;  // for the layout counters; none inside an unseen element
  bool HasChildren = false;
};

struct TStream {
  TTextBuilder& Builder;
  TLayoutCounters Counters;
  std::vector<TOpen> Open;
  int Unseen = 0;            // how deep inside an unseen element
  qsizetype TextStart = -1;  // where the words of the text node being read began
  bool Rooted = false;
  QByteArray Lang = {};
  quintptr Elements = 0;

  // The tree merges a run of character events into one text node, whose words are counted at once.
  void EndText() {
    if (TextStart >= 0 && static_cast<qsizetype>(Builder.Text.size()) > TextStart)
      Counters.Words(Builder.Text, TextStart);
    TextStart = -1;
  }
  void Child() {
    if (!Open.empty()) Open.back().HasChildren = true;
  }
};

TStream* StreamOf(void* Context) {
  return static_cast<TStream*>(static_cast<xmlParserCtxtPtr>(Context)->_private);
}

// The tree's name of an element: without its prefix.
QByteArray LocalName(xmlParserCtxtPtr Context, const xmlChar* Name) {
  if (!xmlStrchr(Name, ':'))
    return QByteArray::fromRawData(reinterpret_cast<const char*>(Name), xmlStrlen(Name));
  xmlChar* prefix = nullptr;
  xmlChar* local = xmlSplitQName(Context, Name, &prefix);
  const QByteArray name(reinterpret_cast<const char*>(local ? local : Name));
  xmlFree(local);
  xmlFree(prefix);
  return name;
}

QByteArray Value(const xmlChar** Attributes, const char* Name) {
  const xmlChar* const* value = FindAttribute(Attributes, Name);
  return value && *value ? QByteArray(reinterpret_cast<const char*>(*value)) : QByteArray();
}

void OnStart(void* Context, const xmlChar* Name, const xmlChar** Attributes) {
  auto* context = static_cast<xmlParserCtxtPtr>(Context);
  TStream& stream = *StreamOf(Context);
  stream.EndText();
  const QByteArray name = LocalName(context, Name);
  const auto* local = reinterpret_cast<const xmlChar*>(name.constData());
  stream.Child();
  if (!std::exchange(stream.Rooted, true)) stream.Lang = Value(Attributes, "lang");
  const TElementKind kind = stream.Unseen > 0 ? TElementKind::Unseen : KindOf(local, Attributes);
  if (kind == TElementKind::Unseen) {
    ++stream.Unseen;
    stream.Open.push_back({nullptr});
    return;
  }
  const void* id = reinterpret_cast<const void*>(++stream.Elements);
  stream.Open.push_back({id});
  TTextBuilder& builder = stream.Builder;
  if (kind == TElementKind::Link) builder.Target(Value(Attributes, "href"), false, InputOffset(context));
  if (kind == TElementKind::Image) builder.Target(Value(Attributes, "src"), true, InputOffset(context));
  builder.Boundary();
  if (const quint8 layout = LayoutOf(local, Attributes))
    stream.Counters.Enter(id, layout, builder.Text.size());
}

void OnEnd(void* Context, const xmlChar*) {
  TStream& stream = *StreamOf(Context);
  stream.EndText();
  if (stream.Open.empty()) return;
  const TOpen open = stream.Open.back();
  stream.Open.pop_back();
  if (!open.Id) {
    --stream.Unseen;
    return;
  }
  if (open.HasChildren) stream.Builder.Boundary();
  stream.Counters.Leave(open.Id, stream.Builder.Text);
}

void OnCharacters(void* Context, const xmlChar* Chars, int Length) {
  auto* context = static_cast<xmlParserCtxtPtr>(Context);
  TStream& stream = *StreamOf(Context);
  // Text with no element open has no node to go to in the tree. (Blank text goes into the tree as
  // any other, since blanks are kept: the parser's test of blank text, which reads the tree, only
  // decides whether a paragraph is implied, and for the text the test could pass it never is.)
  if (stream.Open.empty()) return;
  stream.Child();
  if (stream.Unseen > 0) return;
  TTextBuilder& builder = stream.Builder;
  if (stream.TextStart < 0) stream.TextStart = static_cast<qsizetype>(builder.Text.size());
  // Entities make the run shorter than its source; the position stays within the run's end.
  const qint64 end = InputOffset(context);
  const qint64 last = std::max<qint64>(end, 1) - 1;
  builder.Bytes(reinterpret_cast<const char*>(Chars), 0, Length, Length, [end, Length, last](qsizetype At) {
    return static_cast<quint32>(std::clamp<qint64>(end - Length + At, 0, last));
  });
}

// A comment, an instruction or a script's text: a node of the tree that ends a text node and adds
// nothing to the text.
void OtherNode(void* Context) {
  TStream& stream = *StreamOf(Context);
  stream.EndText();
  stream.Child();
}

void QuietErrors(void*, const char*, ...) {}

}  // namespace

void StreamHtml(const TUtf8Body& Body, quint32 BodyStart, TPageText& Out) {
  Out.IsText = true;
  xmlSetGenericErrorFunc(nullptr, QuietErrors);
  htmlParserCtxtPtr context =
      htmlCreateMemoryParserCtxt(Body.Utf8.constData(), static_cast<int>(Body.Utf8.size()));
  if (!context) return;
  // The same options as the parse that builds a tree (see ParseHtml).
  htmlCtxtUseOptions(context, HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                                  HTML_PARSE_NONET | HTML_PARSE_IGNORE_ENC | XML_PARSE_HUGE);
  xmlSwitchEncoding(context, XML_CHAR_ENCODING_UTF8);
  htmlSAXHandler events{};
  events.startElement = OnStart;
  events.endElement = OnEnd;
  events.characters = OnCharacters;
  events.cdataBlock = [](void* Context, const xmlChar*, int) { OtherNode(Context); };
  events.comment = [](void* Context, const xmlChar*) { OtherNode(Context); };
  events.processingInstruction = [](void* Context, const xmlChar*, const xmlChar*) { OtherNode(Context); };
  std::memcpy(context->sax, &events, sizeof events);
  TTextBuilder builder{Body, BodyStart, {}, {}};
  builder.Text.reserve(Body.Utf8.size());
  TStream stream{builder, {}, {}};
  context->_private = &stream;
  htmlParseDocument(context);
  htmlFreeParserCtxt(context);
  stream.EndText();
  stream.Counters.LeaveAll(builder.Text);
  Out.LayoutCounters = stream.Counters.Take(builder.Text);
  builder.Finish(Out);
  Out.Lang = QString::fromUtf8(stream.Lang);
}
