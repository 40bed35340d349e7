// RSS 2.0 and Atom 1.0 through libxml2's XML reader. A feed comes from anyone: the reader never goes to
// the network, never loads a DTD and never substitutes entities (XML_PARSE_NOENT would read an external
// file entity, XML_PARSE_HUGE would let an entity bomb grow to gigabytes), and never looks inside a
// reference to a declared entity.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <QByteArray>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "compare/feedread.h"
#include "compare/pageparse.h"

namespace {

constexpr int FeedParseOptions =
    XML_PARSE_NONET | XML_PARSE_RECOVER | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

const char* const AtomNamespace = "http://www.w3.org/2005/Atom";
const char* const ContentNamespace = "http://purl.org/rss/1.0/modules/content/";

// An element of that name in that namespace; none for RSS's own elements.
bool Is(const xmlNode* Node, const char* Name, const char* Namespace = nullptr) {
  if (Node->type != XML_ELEMENT_NODE || !xmlStrEqual(Node->name, reinterpret_cast<const xmlChar*>(Name)))
    return false;
  const char* ns = Node->ns && Node->ns->href ? reinterpret_cast<const char*>(Node->ns->href) : nullptr;
  return Namespace ? ns && std::strcmp(ns, Namespace) == 0 : !ns;
}

const xmlNode* Child(const xmlNode* Parent, const char* Name, const char* Namespace = nullptr) {
  for (const xmlNode* child = Parent->children; child; child = child->next)
    if (Is(child, Name, Namespace)) return child;
  return nullptr;
}

// Of an element that may be missing.
QString RawText(const xmlNode* Element) {
  return Element ? TextBelow(Element) : QString();
}

// The attribute's text nodes only: xmlGetProp would expand an entity reference in it, bomb and all.
QString AttributeText(const xmlNode* Element, const char* Name) {
  for (const xmlAttr* attribute = Element->properties; attribute; attribute = attribute->next) {
    if (attribute->ns || !xmlStrEqual(attribute->name, reinterpret_cast<const xmlChar*>(Name))) continue;
    std::string text;
    for (const xmlNode* part = attribute->children; part; part = part->next)
      if (part->type == XML_TEXT_NODE && part->content) text += reinterpret_cast<const char*>(part->content);
    return QString::fromUtf8(text).trimmed();
  }
  return {};
}

// Atom's text constructs: plain text, escaped HTML, or XHTML as elements.
QString AtomText(const xmlNode* Element, THtmlText& HtmlText) {
  if (!Element) return {};
  const QString raw = RawText(Element);
  return AttributeText(Element, "type") == "html" ? HtmlText(raw) : raw.simplified();
}

QString AtomLink(const xmlNode* Entry) {
  for (const xmlNode* child = Entry->children; child; child = child->next) {
    if (!Is(child, "link", AtomNamespace)) continue;
    const QString rel = AttributeText(child, "rel");
    if (rel.isEmpty() || rel == "alternate") return AttributeText(child, "href");
  }
  return {};
}

// The offset of each line's start in the body, for the entries' origins. libxml2 counts lines up to
// 65535 and stops there.
class TLineStarts {
 public:
  explicit TLineStarts(QByteArrayView ABody) : Body(ABody) {}
  quint32 Of(const xmlNode* Node) {
    const long line = std::max(xmlGetLineNo(Node), 1L);
    while (static_cast<long>(Starts.size()) < line && Scanned < Body.size()) {
      const qsizetype feed = Body.indexOf('\n', Scanned);
      Scanned = feed < 0 ? Body.size() : feed + 1;
      if (feed >= 0) Starts.push_back(static_cast<quint32>(Scanned));
    }
    return Starts[std::min<size_t>(line, Starts.size()) - 1];
  }

 private:
  QByteArrayView Body;
  std::vector<quint32> Starts{0};
  qsizetype Scanned = 0;
};

TFeedEntry RssEntry(const xmlNode* Item, THtmlText& HtmlText) {
  TFeedEntry entry;
  entry.Link = RawText(Child(Item, "link")).trimmed();
  entry.Id = RawText(Child(Item, "guid")).trimmed();
  if (entry.Id.isEmpty()) entry.Id = entry.Link;
  entry.Title = RawText(Child(Item, "title")).simplified();
  const xmlNode* content = Child(Item, "encoded", ContentNamespace);
  entry.Text = HtmlText(RawText(content ? content : Child(Item, "description")));
  return entry;
}

TFeedEntry AtomEntry(const xmlNode* Entry, THtmlText& HtmlText) {
  TFeedEntry entry;
  entry.Link = AtomLink(Entry);
  entry.Id = RawText(Child(Entry, "id", AtomNamespace)).trimmed();
  if (entry.Id.isEmpty()) entry.Id = entry.Link;
  entry.Title = AtomText(Child(Entry, "title", AtomNamespace), HtmlText);
  const xmlNode* content = Child(Entry, "content", AtomNamespace);
  entry.Text = AtomText(content ? content : Child(Entry, "summary", AtomNamespace), HtmlText);
  return entry;
}

}  // namespace

TFeed ReadXmlFeed(QByteArrayView Body, bool Served) {
  TFeed feed;
  const TDoc doc(
      xmlReadMemory(Body.data(), static_cast<int>(Body.size()), nullptr, nullptr, FeedParseOptions));
  const xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
  const xmlNode* channel = root && Is(root, "rss") ? Child(root, "channel") : nullptr;
  const bool atom = root && Is(root, "feed", AtomNamespace);
  if (!channel && !atom) {
    if (Served)
      feed.Problem =
          NoFeedProblem(root ? "holds none (its first element is <" +
                                   QString::fromUtf8(reinterpret_cast<const char*>(root->name)) + ">)"
                             : QStringLiteral("is no XML"));
    return feed;
  }
  feed.Kind = atom ? TFeedKind::Atom : TFeedKind::Rss;
  TLineStarts lines(Body);
  THtmlText htmlText;
  for (const xmlNode* node = (atom ? root : channel)->children; node; node = node->next) {
    if (atom ? !Is(node, "entry", AtomNamespace) : !Is(node, "item")) continue;
    TFeedEntry entry = atom ? AtomEntry(node, htmlText) : RssEntry(node, htmlText);
    entry.Origin = lines.Of(node);
    feed.Entries.push_back(std::move(entry));
  }
  return feed;
}
