#include "compare/pageparse.h"

#include <libxml/HTMLparser.h>
#include <libxml/SAX2.h>
#include <libxml/parserInternals.h>

#include <QHash>
#include <QVarLengthArray>

namespace {

struct TParseHooks {
  bool Selected = false;  // whether XPath will run over the tree
  startElementSAXFunc StartElement = nullptr;
  charactersSAXFunc Characters = nullptr;
  std::vector<TElement> Elements;
  std::vector<TRun> Runs;
  const xmlNode* LastText = nullptr;  // the text node the last run went to, and its length since
  quint32 LastLength = 0;
};

TParseHooks* HooksOf(void* Context) {
  return static_cast<TParseHooks*>(static_cast<xmlParserCtxtPtr>(Context)->_private);
}

bool NameIs(const xmlChar* Name, const char* Wanted) {
  return xmlStrcasecmp(Name, reinterpret_cast<const xmlChar*>(Wanted)) == 0;
}

// The attributes the walk reads. Unless XPath looks at the tree, it is built without the others: each
// one costs three blocks of memory to build and three to free.
bool IsWalkedAttribute(const xmlChar* Name) {
  for (const char* walked : {"href", "src", "lang"})
    if (xmlStrEqual(Name, reinterpret_cast<const xmlChar*>(walked))) return true;
  return false;
}

void OnStartElement(void* Context, const xmlChar* Name, const xmlChar** Attributes) {
  TParseHooks* hooks = HooksOf(Context);
  QVarLengthArray<const xmlChar*, 16> walked;
  if (!hooks->Selected && Attributes) {
    for (const xmlChar** at = Attributes; *at; at += 2)
      if (IsWalkedAttribute(*at)) walked << at[0] << at[1];
    walked << nullptr;
  }
  hooks->StartElement(Context, Name, walked.isEmpty() ? Attributes : walked.data());
  auto* context = static_cast<xmlParserCtxtPtr>(Context);
  // An element's own _private is ours: one past the index of its record.
  if (!context->node) return;
  hooks->Elements.push_back({InputOffset(context), KindOf(context->node->name, Attributes),
                             LayoutOf(context->node->name, Attributes)});
  context->node->_private = reinterpret_cast<void*>(static_cast<quintptr>(hooks->Elements.size()));
}

void OnCharacters(void* Context, const xmlChar* Chars, int Length) {
  auto* context = static_cast<xmlParserCtxtPtr>(Context);
  TParseHooks* hooks = HooksOf(Context);
  hooks->Characters(Context, Chars, Length);
  xmlNode* parent = context->node;
  xmlNode* text = parent ? parent->last : nullptr;
  if (!text || text->type != XML_TEXT_NODE) return;
  // Counted rather than measured: measuring a node that grows by a thousand bytes a run would make a
  // long text node quadratic.
  const quint32 length = static_cast<quint32>(Length);
  hooks->LastLength = text == hooks->LastText ? hooks->LastLength + length : length;
  hooks->LastText = text;
  // A text node's _private is ours too: one past the index of its first run.
  if (!text->_private)
    text->_private = reinterpret_cast<void*>(static_cast<quintptr>(hooks->Runs.size() + 1));
  hooks->Runs.push_back({text, hooks->LastLength - length, length, InputOffset(context)});
}

void QuietErrors(void*, const char*, ...) {}

bool HasValue(const xmlChar* const* Value, std::initializer_list<const char*> Wanted) {
  if (!Value || !*Value) return false;
  const QByteArray value = QByteArray(reinterpret_cast<const char*>(*Value)).toLower();
  for (const char* wanted : Wanted)
    if (value == wanted) return true;
  return false;
}

}  // namespace

quint32 InputOffset(xmlParserCtxtPtr Context) {
  const xmlParserInputPtr input = Context->input;
  return static_cast<quint32>(input->consumed + (input->cur - input->base));
}

const xmlChar* const* FindAttribute(const xmlChar** Attributes, const char* Name) {
  for (const xmlChar** at = Attributes; at && *at; at += 2)
    if (xmlStrEqual(*at, reinterpret_cast<const xmlChar*>(Name))) return at + 1;
  return nullptr;
}

TElementKind KindOf(const xmlChar* Name, const xmlChar** Attributes) {
  for (const char* unseen : {"script", "style", "noscript", "template"})
    if (NameIs(Name, unseen)) return TElementKind::Unseen;
  if (FindAttribute(Attributes, "hidden")) return TElementKind::Unseen;
  if (NameIs(Name, "input")) {
    const xmlChar* const* type = FindAttribute(Attributes, "type");
    if (type && *type && QByteArray(reinterpret_cast<const char*>(*type)).toLower() == "hidden")
      return TElementKind::Unseen;
  }
  if ((NameIs(Name, "a") || NameIs(Name, "area")) && FindAttribute(Attributes, "href"))
    return TElementKind::Link;
  if (NameIs(Name, "img") && FindAttribute(Attributes, "src")) return TElementKind::Image;
  return TElementKind::Seen;
}

quint8 LayoutOf(const xmlChar* Name, const xmlChar** Attributes) {
  static const QHash<QByteArray, quint8> byName = {
      {"p", LayoutBlock},          {"li", LayoutBlock},         {"td", LayoutBlock},
      {"th", LayoutBlock},         {"dd", LayoutBlock},         {"dt", LayoutBlock},
      {"blockquote", LayoutBlock}, {"figcaption", LayoutBlock}, {"caption", LayoutBlock},
      {"h1", LayoutBlock},         {"h2", LayoutBlock},         {"h3", LayoutBlock},
      {"h4", LayoutBlock},         {"h5", LayoutBlock},         {"h6", LayoutBlock},
      {"header", LayoutChrome},    {"footer", LayoutChrome},    {"nav", LayoutChrome},
      {"aside", LayoutChrome},     {"menu", LayoutChrome},      {"a", LayoutHolder},
      {"button", LayoutHolder},    {"span", LayoutHolder},      {"small", LayoutHolder},
      {"sup", LayoutHolder},       {"sub", LayoutHolder},       {"strong", LayoutHolder},
      {"b", LayoutHolder},         {"em", LayoutHolder},        {"i", LayoutHolder},
      {"mark", LayoutHolder},      {"label", LayoutHolder},     {"data", LayoutHolder},
      {"output", LayoutHolder},    {"bdi", LayoutHolder}};
  const quint8 layout =
      byName.value(QByteArray::fromRawData(reinterpret_cast<const char*>(Name), xmlStrlen(Name)));
  const xmlChar* const* role = FindAttribute(Attributes, "role");
  if (HasValue(role, {"banner", "navigation", "contentinfo", "complementary", "menu", "menubar", "toolbar"}))
    return LayoutChrome;
  if (layout) return layout;
  if (HasValue(role, {"button"})) return LayoutHolder;
  // Any other element is a badge when its class says it holds a count ("vote-count", "badge").
  const xmlChar* const* classes = FindAttribute(Attributes, "class");
  if (!classes || !*classes) return 0;
  for (const char* hint :
       {"badge", "count", "pill", "bubble", "num", "total", "score", "tally", "stat", "vote"})
    if (xmlStrcasestr(*classes, reinterpret_cast<const xmlChar*>(hint))) return LayoutHolder;
  return 0;
}

TParsedHtml ParseHtml(const QByteArray& Utf8, bool Selected) {
  TParseHooks hooks;
  hooks.Selected = Selected;
  xmlSetGenericErrorFunc(nullptr, QuietErrors);
  htmlParserCtxtPtr context = htmlCreateMemoryParserCtxt(Utf8.constData(), static_cast<int>(Utf8.size()));
  if (!context) return {};
  // Without XML_PARSE_HUGE text below a depth of 255 is dropped without a word; the body is UTF-8
  // already, so a <meta charset> must not switch the parser (its positions go wrong after a switch).
  htmlCtxtUseOptions(context, HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                                  HTML_PARSE_NONET | HTML_PARSE_IGNORE_ENC | XML_PARSE_HUGE);
  xmlSwitchEncoding(context, XML_CHAR_ENCODING_UTF8);
  hooks.StartElement = context->sax->startElement;
  hooks.Characters = context->sax->characters;
  context->sax->startElement = OnStartElement;
  context->sax->characters = OnCharacters;
  context->_private = &hooks;
  htmlParseDocument(context);
  TDoc doc(context->myDoc);
  context->myDoc = nullptr;
  htmlFreeParserCtxt(context);
  return {std::move(doc), std::move(hooks.Elements), std::move(hooks.Runs)};
}
