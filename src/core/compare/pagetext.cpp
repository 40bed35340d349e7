#include "compare/pagetext.h"

#include <libxml/HTMLparser.h>
#include <libxml/SAX2.h>
#include <libxml/parserInternals.h>
#include <libxml/xpath.h>

#include <QJsonDocument>
#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QUrl>
#include <QVarLengthArray>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>

#include "compare/selectors.h"
#include "views/pagecharset.h"
#include "views/textviews.h"

namespace {

struct TResponseParts {
  qsizetype BodyStart = 0;
  QByteArray ContentType;  // the header's value, lower case; empty when it names none
  QByteArray Type() const { return ContentType.split(';').first().trimmed(); }
};

QByteArray HeaderValue(QByteArrayView Header, const QByteArray& Name) {
  for (const QByteArray& line : Header.toByteArray().split('\n')) {
    const qsizetype colon = line.indexOf(':');
    if (colon > 0 && line.left(colon).trimmed().toLower() == Name) return line.mid(colon + 1).trimmed();
  }
  return {};
}

// A response without a status line is all body.
TResponseParts SplitResponse(const QByteArray& Response) {
  if (!Response.startsWith("HTTP/")) return {};
  const THeaderEnd header = FindHeaderEnd(Response);
  if (header.HeaderEnd < 0) return {Response.size(), {}};
  return {header.BodyStart,
          HeaderValue(QByteArrayView(Response).first(header.HeaderEnd), "content-type").toLower()};
}

// The body as UTF-8, and where each of its bytes came from when that is not simply the same offset.
struct TUtf8Body {
  QByteArray Utf8;
  std::vector<quint32> Source;  // per byte of Utf8 (and one past its end); empty: the same offsets
  quint32 At(qsizetype Utf8Offset) const {
    if (Source.empty()) return static_cast<quint32>(Utf8Offset);
    return Source[std::min<size_t>(Utf8Offset, Source.size() - 1)];
  }
};

// A character cut off at the very end counts as valid: the parser is given it as it stands.
bool IsValidUtf8(QByteArrayView Bytes) {
  if (Bytes.isValidUtf8()) return true;
  QStringDecoder decoder(QStringDecoder::Utf8);
  (void)QString(decoder(Bytes));
  return !decoder.hasError();
}

// Bytes that decode to themselves, one character each, in every character set a page may be read in,
// as long as no character is pending: escape and shift bytes are left out, since they switch modes.
bool IsPlainAscii(char C) {
  return (C >= 0x20 && C < 0x7F) || C == '\t' || C == '\n' || C == '\r';
}

// Decodes runs of plain ASCII at once and every other byte by itself, so that each character is tied to
// the byte that began it. None when a run does not decode to itself, as in a set that shifts modes by
// letters (UTF-7): such a page is decoded one byte at a time.
std::optional<TUtf8Body> DecodeMapped(QByteArrayView Body, QStringDecoder& Decoder, bool ByRuns) {
  TUtf8Body out;
  out.Utf8.reserve(Body.size());
  out.Source.reserve(Body.size() + 1);
  QStringEncoder utf8(QStringEncoder::Utf8);
  QVarLengthArray<QChar, 16> chars(Decoder.requiredSpace(1));
  QVarLengthArray<char, 64> bytes;
  quint32 charStart = 0;  // the first byte of the character being decoded
  for (qsizetype i = 0; i < Body.size();) {
    qsizetype end = i;
    // A pending character takes the next byte along, whatever it is.
    if (ByRuns && charStart == i)
      while (end < Body.size() && IsPlainAscii(Body[end])) ++end;
    if (end - i > 1) {
      const QByteArrayView run = Body.sliced(i, end - i);
      if (QString(Decoder(run)) != QLatin1String(run.data(), run.size())) return std::nullopt;
      out.Utf8.append(run);
      for (; i < end; ++i) out.Source.push_back(static_cast<quint32>(i));
      charStart = static_cast<quint32>(i);
      continue;
    }
    const QChar* decodedEnd = Decoder.appendToBuffer(chars.data(), Body.sliced(i, 1));
    ++i;
    if (decodedEnd == chars.data()) continue;
    const QStringView decoded(chars.data(), decodedEnd);
    bytes.resize(utf8.requiredSpace(decoded.size()));
    const qsizetype length = utf8.appendToBuffer(bytes.data(), decoded) - bytes.data();
    out.Utf8.append(bytes.data(), length);
    out.Source.insert(out.Source.end(), length, charStart);
    charStart = static_cast<quint32>(i);
  }
  out.Source.push_back(static_cast<quint32>(Body.size()));
  return out;
}

// Charset is the one the data window shows the page in, always a name the system can decode.
TUtf8Body ToUtf8(QByteArrayView Body, const QByteArray& Charset) {
  const qsizetype bom = Body.startsWith("\xEF\xBB\xBF") ? 3 : 0;
  const QByteArrayView rest = Body.sliced(bom);
  if ((bom || Charset.compare("utf-8", Qt::CaseInsensitive) == 0) && IsValidUtf8(rest)) {
    TUtf8Body out{rest.toByteArray(), {}};
    if (bom) {
      out.Source.resize(rest.size() + 1);
      for (qsizetype i = 0; i <= rest.size(); ++i) out.Source[i] = static_cast<quint32>(i + bom);
    }
    return out;
  }
  const auto decoder = [&Charset] {
    QStringDecoder decoder(Charset.constData());
    if (!decoder.isValid()) decoder = QStringDecoder("windows-1252");
    if (!decoder.isValid()) decoder = QStringDecoder(QStringDecoder::Latin1);
    return decoder;
  };
  QStringDecoder byRuns = decoder();
  std::optional<TUtf8Body> out = DecodeMapped(rest, byRuns, true);
  if (!out) {
    QStringDecoder byBytes = decoder();
    out = DecodeMapped(rest, byBytes, false);
  }
  for (quint32& at : out->Source) at += static_cast<quint32>(bom);
  return std::move(*out);
}

// Where each run of characters the parser delivered ended in its input. The parser merges adjacent
// runs into one text node, so one node may own several.
struct TRun {
  xmlNode* Node;
  quint32 ContentStart;  // the run's first byte in the node's content
  quint32 Length;
  quint32 InputEnd;
};

// What the walk needs of an element, noted while the parser has its start tag at hand.
enum class TElementKind : quint8 { Seen, Unseen, Link, Image };

struct TElement {
  quint32 TagEnd;  // where its start tag ended in the input
  TElementKind Kind;
};

struct TParseHooks {
  bool Selected = false;  // whether XPath will run over the tree
  startElementSAXFunc StartElement = nullptr;
  charactersSAXFunc Characters = nullptr;
  std::vector<TElement> Elements;
  std::vector<TRun> Runs;
  const xmlNode* LastText = nullptr;  // the text node the last run went to, and its length since
  quint32 LastLength = 0;
};

quint32 InputOffset(xmlParserCtxtPtr Context) {
  const xmlParserInputPtr input = Context->input;
  return static_cast<quint32>(input->consumed + (input->cur - input->base));
}

TParseHooks* HooksOf(void* Context) {
  return static_cast<TParseHooks*>(static_cast<xmlParserCtxtPtr>(Context)->_private);
}

bool NameIs(const xmlChar* Name, const char* Wanted) {
  return xmlStrcasecmp(Name, reinterpret_cast<const xmlChar*>(Wanted)) == 0;
}

// The value of an attribute of a start tag, as the parser hands them over: names and values in turn,
// a value null for a bare name.
const xmlChar* const* FindAttribute(const xmlChar** Attributes, const char* Name) {
  for (const xmlChar** at = Attributes; at && *at; at += 2)
    if (xmlStrEqual(*at, reinterpret_cast<const xmlChar*>(Name))) return at + 1;
  return nullptr;
}

// What no reader sees: code, templates, hidden fields and everything marked hidden. Name is the tree's,
// which has lost any prefix ("x:script" is a script); attribute names keep theirs.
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
  hooks->Elements.push_back({InputOffset(context), KindOf(context->node->name, Attributes)});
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

struct TDocDeleter {
  void operator()(xmlDoc* Doc) const { xmlFreeDoc(Doc); }
};
using TDoc = std::unique_ptr<xmlDoc, TDocDeleter>;

TDoc ParseHtml(const QByteArray& Utf8, TParseHooks& Hooks) {
  xmlSetGenericErrorFunc(nullptr, QuietErrors);
  htmlParserCtxtPtr context = htmlCreateMemoryParserCtxt(Utf8.constData(), static_cast<int>(Utf8.size()));
  if (!context) return nullptr;
  // Without XML_PARSE_HUGE text below a depth of 255 is dropped without a word; the body is UTF-8
  // already, so a <meta charset> must not switch the parser (its positions go wrong after a switch).
  htmlCtxtUseOptions(context, HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                                  HTML_PARSE_NONET | HTML_PARSE_IGNORE_ENC | XML_PARSE_HUGE);
  xmlSwitchEncoding(context, XML_CHAR_ENCODING_UTF8);
  Hooks.StartElement = context->sax->startElement;
  Hooks.Characters = context->sax->characters;
  context->sax->startElement = OnStartElement;
  context->sax->characters = OnCharacters;
  context->_private = &Hooks;
  htmlParseDocument(context);
  TDoc doc(context->myDoc);
  context->myDoc = nullptr;
  htmlFreeParserCtxt(context);
  return doc;
}

// An attribute of the tree's element. (xmlGetProp would also look for a default in the document's DTD;
// the HTML parser's DTD declares none.)
QByteArray Attribute(const xmlNode* Node, const char* Name) {
  for (const xmlAttr* attribute = Node->properties; attribute; attribute = attribute->next) {
    if (!xmlStrEqual(attribute->name, reinterpret_cast<const xmlChar*>(Name))) continue;
    xmlChar* value = xmlNodeGetContent(reinterpret_cast<const xmlNode*>(attribute));
    if (!value) return {};
    const QByteArray text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
  }
  return {};
}

// Builds the text with its origins, one blank between words, in plain buffers: it runs once per byte
// of a page.
struct TTextBuilder {
  const TUtf8Body& Body;
  quint32 BodyStart;
  std::string Text;
  std::vector<quint32> Origin;
  bool Blank = false;

  void Boundary() { Blank = true; }
  // Appends Length bytes that belong to one word, the origins of their UTF-8 offsets to Origin.
  template <typename TOffsetOf>
  void Word(const char* Chars, qsizetype From, qsizetype Length, TOffsetOf OffsetOf) {
    if (Blank && !Text.empty()) {
      Text += ' ';
      Origin.push_back(BodyStart + Body.At(OffsetOf(From)));
    }
    Blank = false;
    Text.append(Chars + From, Length);
    for (qsizetype i = From; i < From + Length; ++i) Origin.push_back(BodyStart + Body.At(OffsetOf(i)));
  }
  // Bytes From to To of Chars, which holds Length. Whitespace of ASCII and the no-break space collapse;
  // every other byte is kept. Returns where it stopped: past To when a no-break space straddles it.
  template <typename TOffsetOf>
  qsizetype Bytes(const char* Chars, qsizetype From, qsizetype To, qsizetype Length, TOffsetOf OffsetOf) {
    const auto blankAt = [Chars, Length](qsizetype At) -> qsizetype {
      const unsigned char c = static_cast<unsigned char>(Chars[At]);
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') return 1;
      return c == 0xC2 && At + 1 < Length && static_cast<unsigned char>(Chars[At + 1]) == 0xA0 ? 2 : 0;
    };
    qsizetype i = From;
    while (i < To) {
      if (const qsizetype blank = blankAt(i)) {
        Blank = true;
        i += blank;
        continue;
      }
      qsizetype end = i + 1;
      while (end < To && !blankAt(end)) ++end;
      Word(Chars, i, end - i, OffsetOf);
      i = end;
    }
    return i;
  }
  void Target(const QByteArray& Target, bool Image, quint32 Utf8Offset) {
    const auto atElement = [Utf8Offset](qsizetype) { return Utf8Offset; };
    Boundary();
    Word(&TargetMark, 0, 1, atElement);
    const QByteArray target = CleanTarget(Target, Image);
    Word(target.constData(), 0, target.size(), atElement);
    Boundary();
  }
  void Finish(TPageText& Out) {
    Out.Text = QByteArray(Text.data(), static_cast<qsizetype>(Text.size()));
    Out.Origin = std::move(Origin);
  }
};

struct TWalk {
  const TParseHooks& Parsed;
  const std::unordered_set<const xmlNode*>& Ignored;
  TTextBuilder& Builder;

  const TElement* Record(const xmlNode* Node) const {
    if (Node->type != XML_ELEMENT_NODE || !Node->_private) return nullptr;
    return &Parsed.Elements[reinterpret_cast<quintptr>(Node->_private) - 1];
  }

  bool IsUnseen(const xmlNode* Node) const {
    const TElement* element = Record(Node);
    return element && element->Kind == TElementKind::Unseen;
  }

  quint32 ElementOffset(const xmlNode* Node) const {
    for (; Node; Node = Node->parent)
      if (const TElement* element = Record(Node)) return element->TagEnd;
    return 0;
  }

  void Text(const xmlNode* Node) {
    const char* content = reinterpret_cast<const char*>(Node->content);
    if (!content) return;
    const qsizetype length = static_cast<qsizetype>(strlen(content));
    const std::vector<TRun>& runs = Parsed.Runs;
    size_t run = Node->_private ? reinterpret_cast<quintptr>(Node->_private) - 1 : runs.size();
    if (run >= runs.size() || runs[run].Node != Node) {
      const quint32 atElement = ElementOffset(Node->parent);
      Builder.Bytes(content, 0, length, length, [atElement](qsizetype) { return atElement; });
      return;
    }
    // Each run holds the content from its own start to the next one's.
    for (qsizetype at = 0; at < length; ++run) {
      const TRun& r = runs[run];
      const bool last = run + 1 == runs.size() || runs[run + 1].Node != Node;
      const qsizetype end = last ? length : std::clamp<qsizetype>(runs[run + 1].ContentStart, at, length);
      // Entities make the run shorter than its source; the position stays within the run's end.
      const qint64 shift = static_cast<qint64>(r.InputEnd) - r.Length - r.ContentStart;
      const qint64 runEnd = std::max<qint64>(r.InputEnd, 1) - 1;
      at = Builder.Bytes(content, at, end, length, [shift, runEnd](qsizetype At) {
        return static_cast<quint32>(std::clamp<qint64>(shift + At, 0, runEnd));
      });
    }
  }

  void Element(const xmlNode* Node) {
    const TElement* element = Record(Node);
    if (element && element->Kind == TElementKind::Link)
      Builder.Target(Attribute(Node, "href"), false, ElementOffset(Node));
    else if (element && element->Kind == TElementKind::Image)
      Builder.Target(Attribute(Node, "src"), true, ElementOffset(Node));
    Builder.Boundary();
  }

  // Without recursion: markup nested 100,000 deep must not use up the stack.
  void Subtree(const xmlNode* Root) {
    const xmlNode* node = Root;
    while (node) {
      bool descend = false;
      if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
        Text(node);
      } else if ((node->type == XML_ELEMENT_NODE || node == Root) && !Ignored.count(node) &&
                 !IsUnseen(node)) {
        if (node->type == XML_ELEMENT_NODE) Element(node);
        descend = node->children != nullptr;
      }
      if (descend) {
        node = node->children;
        continue;
      }
      while (node && node != Root && !node->next) {
        node = node->parent;
        if (node && node->type == XML_ELEMENT_NODE) Builder.Boundary();
      }
      node = node == Root || !node ? nullptr : node->next;
    }
  }
};

// Every node the XPath expressions select, in document order; false when one does not evaluate.
bool SelectNodes(xmlDoc* Doc, const QStringList& Entries, std::vector<const xmlNode*>& Nodes,
                 QString& BadRule) {
  std::unique_ptr<xmlXPathContext, decltype(&xmlXPathFreeContext)> context(xmlXPathNewContext(Doc),
                                                                           xmlXPathFreeContext);
  for (const QString& entry : Entries) {
    const TSelector selector = CompileSelector(entry);
    xmlXPathObjectPtr result =
        selector.XPath.isEmpty()
            ? nullptr
            : xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(selector.XPath.toUtf8().constData()),
                                     context.get());
    if (!result) {
      BadRule = entry;
      return false;
    }
    if (result->type == XPATH_NODESET && result->nodesetval)
      for (int i = 0; i < result->nodesetval->nodeNr; ++i) Nodes.push_back(result->nodesetval->nodeTab[i]);
    xmlXPathFreeObject(result);
  }
  return true;
}

bool HasAncestorIn(const xmlNode* Node, const std::unordered_set<const xmlNode*>& Set) {
  for (const xmlNode* up = Node->parent; up; up = up->parent)
    if (Set.count(up)) return true;
  return false;
}

void ReadHtml(const TUtf8Body& Body, quint32 BodyStart, const QStringList& WatchOnly,
              const QStringList& Ignore, TPageText& Out) {
  TParseHooks hooks;
  hooks.Selected = !WatchOnly.isEmpty() || !Ignore.isEmpty();
  TDoc doc = ParseHtml(Body.Utf8, hooks);
  Out.IsText = true;
  if (!doc) return;
  if (const xmlNode* root = xmlDocGetRootElement(doc.get()))
    Out.Lang = QString::fromUtf8(Attribute(root, "lang"));

  std::vector<const xmlNode*> ignored;
  std::vector<const xmlNode*> watched;
  if (!SelectNodes(doc.get(), Ignore, ignored, Out.BadRule) ||
      !SelectNodes(doc.get(), WatchOnly, watched, Out.BadRule))
    return;
  const std::unordered_set<const xmlNode*> ignoredSet(ignored.begin(), ignored.end());

  TTextBuilder builder{Body, BodyStart, {}, {}};
  builder.Text.reserve(Body.Utf8.size());
  builder.Origin.reserve(Body.Utf8.size());
  TWalk walk{hooks, ignoredSet, builder};
  if (WatchOnly.isEmpty()) {
    walk.Subtree(reinterpret_cast<const xmlNode*>(doc.get()));
    builder.Finish(Out);
    return;
  }
  const std::unordered_set<const xmlNode*> watchedSet(watched.begin(), watched.end());
  for (const xmlNode* node : watched) {
    if (HasAncestorIn(node, watchedSet)) continue;
    if (node->type == XML_ELEMENT_NODE && (ignoredSet.count(node) || walk.IsUnseen(node))) continue;
    walk.Subtree(node);
    builder.Boundary();
  }
  builder.Finish(Out);
  Out.NothingToWatch = watched.empty();
}

void ReadPlain(const TUtf8Body& Body, quint32 BodyStart, TPageText& Out) {
  Out.IsText = true;
  TTextBuilder builder{Body, BodyStart, {}, {}};
  builder.Bytes(Body.Utf8.constData(), 0, Body.Utf8.size(), Body.Utf8.size(),
                [](qsizetype At) { return static_cast<quint32>(At); });
  builder.Finish(Out);
}

bool IsHtmlType(const QByteArray& Type) {
  return Type == "text/html" || Type == "application/xhtml+xml";
}

bool IsJsonType(const QByteArray& Type) {
  return Type == "application/json" || Type.endsWith("+json");
}

}  // namespace

QByteArray CleanTarget(const QByteArray& Target, bool Image) {
  // One table of our own: names that carry a session, a visit, an ad rotation or a cache-buster, never
  // what a page links to.
  static const QSet<QByteArray> dropped = {"fbclid",
                                           "gclid",
                                           "dclid",
                                           "gclsrc",
                                           "msclkid",
                                           "yclid",
                                           "igshid",
                                           "mc_cid",
                                           "mc_eid",
                                           "_ga",
                                           "_gl",
                                           "_hsenc",
                                           "_hsmi",
                                           "mkt_tok",
                                           "sid",
                                           "sessionid",
                                           "session_id",
                                           "session",
                                           "phpsessid",
                                           "jsessionid",
                                           "aspsessionid",
                                           "token",
                                           "csrf",
                                           "csrf_token",
                                           "_token",
                                           "authenticity_token",
                                           "nonce",
                                           "ord",
                                           "correlator",
                                           "cachebuster",
                                           "cache_buster",
                                           "cb",
                                           "rnd",
                                           "random",
                                           "_"};
  static const QSet<QByteArray> droppedOnImages = {"v",         "ver", "version", "id",    "t",   "ts",
                                                   "timestamp", "rev", "hash",    "cache", "itok"};
  QByteArray target = Target.trimmed();
  // Most targets carry nothing to drop: they pass untouched.
  if (!target.contains('?') && !target.contains(';') && !target.contains(' ')) return target;
  const qsizetype hash = target.indexOf('#');
  const QByteArray fragment = hash < 0 ? QByteArray() : target.mid(hash);
  if (hash >= 0) target.truncate(hash);
  if (const qsizetype session = target.contains(';') ? target.toLower().indexOf(";jsessionid=") : -1;
      session >= 0) {
    const qsizetype query = target.indexOf('?', session);
    target.remove(session, (query < 0 ? target.size() : query) - session);
  }
  if (const qsizetype question = target.indexOf('?'); question >= 0) {
    const QByteArrayView query = QByteArrayView(target).sliced(question + 1);
    QByteArray cleaned = target.left(question);
    char separator = '?';
    for (qsizetype start = 0; start <= query.size();) {
      qsizetype end = query.indexOf('&', start);
      if (end < 0) end = query.size();
      const QByteArrayView pair = query.sliced(start, end - start);
      start = end + 1;
      if (pair.isEmpty()) continue;
      // A parameter without a value has no name to drop.
      const qsizetype equals = pair.indexOf('=');
      QByteArray name = equals < 0 ? QByteArray() : pair.first(equals).toByteArray().toLower();
      if (name.contains('%')) name = QByteArray::fromPercentEncoding(name).toLower();
      if (name.startsWith("utm_") || dropped.contains(name) || (Image && droppedOnImages.contains(name)))
        continue;
      cleaned += separator;
      cleaned += pair;
      separator = '&';
    }
    target = cleaned;
  }
  target += fragment;
  target.replace(' ', "%20");
  return target;
}

bool SameTextSource(const QByteArray& A, const QByteArray& B) {
  const TResponseParts a = SplitResponse(A);
  const TResponseParts b = SplitResponse(B);
  return a.ContentType == b.ContentType &&
         QByteArrayView(A).sliced(a.BodyStart) == QByteArrayView(B).sliced(b.BodyStart);
}

TPageText ReadPageText(const QByteArray& Response, const QStringList& WatchOnly, const QStringList& Ignore) {
  TPageText out;
  const TResponseParts parts = SplitResponse(Response);
  const QByteArrayView body = QByteArrayView(Response).sliced(parts.BodyStart);
  const quint32 bodyStart = static_cast<quint32>(parts.BodyStart);
  // A body with a zero byte is no text whatever its header claims.
  if (body.isEmpty() || body.contains('\0')) return out;
  QByteArray type = parts.Type();
  if (type.isEmpty()) {
    const QByteArray start =
        body.first(std::min<qsizetype>(body.size(), 512)).toByteArray().trimmed().toLower();
    if (start.startsWith("<")) type = "text/html";
  }
  if (IsJsonType(type)) {
    const QJsonDocument json = QJsonDocument::fromJson(body.toByteArray());
    if (json.isNull()) return out;
    out.IsText = true;
    out.Text = json.toJson(QJsonDocument::Compact);
    out.Origin.assign(out.Text.size(), bodyStart);
    return out;
  }
  const QByteArray charset = PageCharset(Response, FindHeaderEnd(Response));
  if (IsHtmlType(type))
    ReadHtml(ToUtf8(body, charset), bodyStart, WatchOnly, Ignore, out);
  else if (type == "text/plain")
    ReadPlain(ToUtf8(body, charset), bodyStart, out);
  return out;
}
