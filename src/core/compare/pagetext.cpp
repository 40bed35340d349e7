/*
 * Turns one stored response into reader's text plus the origin of its bytes, choosing a reader by
 * what the body is: feed, JSON, HTML or plain text. HTML without selectors goes through the
 * parser's events; with selectors it goes through libxml2's tree, where XPath results decide which
 * subtrees TWalk enters. Both HTML paths and plain text write into one TTextBuilder, whose Finish
 * comes last, after the layout counters have been taken from its text. OriginAt later searches the
 * finished runs to lead a byte of text back to the response.
 */
#include "compare/pagetext.h"

#include <libxml/xpath.h>

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_set>

#include "compare/jsontext.h"
#include "compare/layoutcounters.h"
#include "compare/pagebody.h"
#include "compare/pageparse.h"
#include "compare/pagestream.h"
#include "compare/selectors.h"
#include "compare/textbuilder.h"
#include "views/pagecharset.h"
#include "views/textviews.h"

namespace {

// An attribute of the tree's element. (xmlGetProp would also look for a default in the document's DTD;
// the HTML parser's DTD declares none.)
QByteArray Attribute(const xmlNode* Node, const char* Name) {
  for (const xmlAttr* attribute = Node->properties; attribute; attribute = attribute->next) {
    if (!xmlStrEqual(attribute->name, reinterpret_cast<const xmlChar*>(Name))) continue;
    // libxml2 allocates this string for the caller, so it is copied into the QByteArray and then
    // released with xmlFree.
    xmlChar* value = xmlNodeGetContent(reinterpret_cast<const xmlNode*>(attribute));
    if (!value) return {};
    const QByteArray text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
  }
  return {};
}

// Holds references only, so the parse, the ignored set, the builder and the counters must outlive
// it. Several Subtree calls may share one walk, each appending to the same text.
struct TWalk {
  const TParsedHtml& Parsed;
  const std::unordered_set<const xmlNode*>& Ignored;
  TTextBuilder& Builder;
  TLayoutCounters& Counters;

  const TElement* Record(const xmlNode* Node) const {
    // The type test comes first because text nodes use _private too, as an index into Runs. An
    // element without a record is walked as a seen one with no layout.
    if (Node->type != XML_ELEMENT_NODE || !Node->_private) return nullptr;
    return &Parsed.Elements[reinterpret_cast<quintptr>(Node->_private) - 1];
  }

  bool IsUnseen(const xmlNode* Node) const {
    const TElement* element = Record(Node);
    return element && element->Kind == TElementKind::Unseen;
  }

  // Climbs to the nearest element with a record, Node itself included, and answers 0 when there is
  // none. Text without runs of its own takes its origin from here.
  quint32 ElementOffset(const xmlNode* Node) const {
    for (; Node; Node = Node->parent)
      if (const TElement* element = Record(Node)) return element->TagEnd;
    return 0;
  }

  void Text(const xmlNode* Node) {
    // Remembering the size lets the counters see just the words this node added, and nothing when
    // it added none.
    const qsizetype before = static_cast<qsizetype>(Builder.Text.size());
    TextRuns(Node);
    if (static_cast<qsizetype>(Builder.Text.size()) > before) Counters.Words(Builder.Text, before);
  }

  void TextRuns(const xmlNode* Node) {
    const char* content = reinterpret_cast<const char*>(Node->content);
    if (!content) return;
    const qsizetype length = static_cast<qsizetype>(strlen(content));
    const std::vector<TRun>& runs = Parsed.Runs;
    // The size of Runs stands for "no run". An index whose run belongs to another node is treated
    // the same way, and the whole text then gets its element's offset.
    size_t run = Node->_private ? reinterpret_cast<quintptr>(Node->_private) - 1 : runs.size();
    if (run >= runs.size() || runs[run].Node != Node) {
      const quint32 atElement = ElementOffset(Node->parent);
      Builder.Bytes(content, 0, length, length, [atElement](qsizetype) { return atElement; });
      return;
    }
    // Each run holds the content from its own start to the next one's.
    for (qsizetype at = 0; at < length; ++run) {
      // A content byte's place in the input is its index plus shift. With ContentStart 10, Length
      // 5 and InputEnd 205, shift is 190: byte 10 maps to 200 and byte 14 to 204, the run's last.
      const TRun& r = runs[run];
      const bool last = run + 1 == runs.size() || runs[run + 1].Node != Node;
      // The node's last run takes all that remains. The lower bound keeps the end from falling
      // behind a position Bytes has already passed.
      const qsizetype end = last ? length : std::clamp<qsizetype>(runs[run + 1].ContentStart, at, length);
      // Entities make the run shorter than its source; the position stays within the run's end.
      const qint64 shift = static_cast<qint64>(r.InputEnd) - r.Length - r.ContentStart;
      // An InputEnd of 0 still gives 0 here, so the clamp's upper bound never drops below its
      // lower one.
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
    // Target, boundary, then Enter is also the order in OnStart of pagestream.cpp; the two must
    // stay alike for both paths to give the same text.
    Builder.Boundary();
    if (element && element->Layout) Counters.Enter(Node, element->Layout, Builder.Text.size());
  }

  // Without recursion: markup nested 100,000 deep must not use up the stack.
  void Subtree(const xmlNode* Root) {
    // A walk in document order: down to the children first, then to the next sibling, climbing
    // when there is none. Root passes the test below whatever its type, so a document or a
    // selected attribute is read through its children. An ignored or unseen element is left
    // without descending, which drops everything under it.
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
      // Reached for nodes that were not descended into, text nodes included, so Leave is also
      // called for nodes that were never entered. A childless element gets no closing boundary, as
      // in OnEnd of the event path.
      Counters.Leave(node, Builder.Text);
      // Each parent whose last child is done is closed here, Root included. Stopping at Root keeps
      // the walk from running on into its siblings.
      while (node && node != Root && !node->next) {
        node = node->parent;
        if (node && node->type == XML_ELEMENT_NODE) {
          Builder.Boundary();
          Counters.Leave(node, Builder.Text);
        }
      }
      node = node == Root || !node ? nullptr : node->next;
    }
    Counters.LeaveAll(Builder.Text);
  }
};

// Every node the XPath expressions select, in document order; false when one does not evaluate.
bool SelectNodes(xmlDoc* Doc, const QStringList& Entries, std::vector<const xmlNode*>& Nodes,
                 QString& BadRule) {
  std::unique_ptr<xmlXPathContext, decltype(&xmlXPathFreeContext)> context(xmlXPathNewContext(Doc),
                                                                           xmlXPathFreeContext);
  for (const QString& entry : Entries) {
    const TSelector selector = CompileSelector(entry);
    // A selector that did not compile has an empty XPath and fails just as an expression that does
    // not evaluate: the entry as typed becomes BadRule.
    xmlXPathObjectPtr result =
        selector.XPath.isEmpty()
            ? nullptr
            : xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(selector.XPath.toUtf8().constData()),
                                     context.get());
    if (!result) {
      BadRule = entry;
      return false;
    }
    // An expression may evaluate to a number or a string, which selects nothing and is no error.
    // Tree nodes belong to the document, so their pointers outlast the freed result.
    if (result->type == XPATH_NODESET && result->nodesetval)
      for (int i = 0; i < result->nodesetval->nodeNr; ++i) Nodes.push_back(result->nodesetval->nodeTab[i]);
    xmlXPathFreeObject(result);
  }
  return true;
}

bool HasAncestorIn(const xmlNode* Node, const std::unordered_set<const xmlNode*>& Set) {
  // The search starts at the parent, so a node in the set does not count as its own ancestor.
  for (const xmlNode* up = Node->parent; up; up = up->parent)
    if (Set.count(up)) return true;
  return false;
}

}  // namespace

void WalkHtmlTree(const TUtf8Body& Body, quint32 BodyStart, const QStringList& WatchOnly,
                  const QStringList& Ignore, TPageText& Out) {
  const TParsedHtml parsed = ParseHtml(Body.Utf8, !WatchOnly.isEmpty() || !Ignore.isEmpty());
  const TDoc& doc = parsed.Doc;
  Out.IsText = true;
  if (!doc) return;
  if (const xmlNode* root = xmlDocGetRootElement(doc.get()))
    Out.Lang = QString::fromUtf8(Attribute(root, "lang"));

  std::vector<const xmlNode*> ignored;
  std::vector<const xmlNode*> watched;
  // A bad rule ends the reading with IsText true and an empty Text, so callers have to look at
  // BadRule.
  if (!SelectNodes(doc.get(), Ignore, ignored, Out.BadRule) ||
      !SelectNodes(doc.get(), WatchOnly, watched, Out.BadRule))
    return;
  const std::unordered_set<const xmlNode*> ignoredSet(ignored.begin(), ignored.end());

  TTextBuilder builder{Body, BodyStart, {}, {}};
  builder.Text.reserve(Body.Utf8.size());
  TLayoutCounters counters;
  TWalk walk{parsed, ignoredSet, builder, counters};
  if (WatchOnly.isEmpty()) {
    // libxml2's document and node structures begin with the same fields, which lets the document
    // serve as the walk's root.
    walk.Subtree(reinterpret_cast<const xmlNode*>(doc.get()));
    Out.LayoutCounters = counters.Take(builder.Text);
    builder.Finish(Out);
    return;
  }
  const std::unordered_set<const xmlNode*> watchedSet(watched.begin(), watched.end());
  for (const xmlNode* node : watched) {
    // The outer watched node's subtree already holds this one; walking both would put its text in
    // twice.
    if (HasAncestorIn(node, watchedSet)) continue;
    if (node->type == XML_ELEMENT_NODE && (ignoredSet.count(node) || walk.IsUnseen(node))) continue;
    walk.Subtree(node);
    builder.Boundary();
  }
  Out.LayoutCounters = counters.Take(builder.Text);
  builder.Finish(Out);
  // Tells of the selectors, not the text: a match that turns out hidden or ignored still leaves
  // this false.
  Out.NothingToWatch = watched.empty();
}

namespace {

void ReadHtml(const TUtf8Body& Body, quint32 BodyStart, const QStringList& WatchOnly,
              const QStringList& Ignore, TPageText& Out) {
  if (WatchOnly.isEmpty() && Ignore.isEmpty())
    StreamHtml(Body, BodyStart, Out);
  else
    WalkHtmlTree(Body, BodyStart, WatchOnly, Ignore, Out);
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

}  // namespace

quint32 TPageText::OriginAt(qsizetype At) const {
  if (Origin.empty() || Text.isEmpty()) return 0;
  At = std::clamp<qsizetype>(At, 0, Text.size() - 1);
  // Finds the last run starting at or before the byte, which relies on the runs being sorted by
  // Text. With runs at 0 (response 100) and 6 (response 300), byte 2 gives 102.
  const auto runOf = [this](qsizetype Byte) {
    const auto after =
        std::upper_bound(Origin.begin(), Origin.end(), static_cast<quint32>(Byte),
                         [](quint32 Offset, const TOriginRun& Run) { return Offset < Run.Text; });
    return after == Origin.begin() ? after : after - 1;
  };
  auto run = runOf(At);
  // A blank that starts no run takes the next byte's origin: in the same example a blank at byte 5
  // moves to byte 6 and gives 300. A blank ending the text has no next byte and stays.
  if (Text[At] == ' ' && run->Text != static_cast<quint32>(At) && At + 1 < Text.size()) run = runOf(++At);
  if (run->Fixed || static_cast<quint32>(At) < run->Text) return run->Response;
  return run->Response + (static_cast<quint32>(At) - run->Text);
}

bool SameTextSource(const QByteArray& A, const QByteArray& B) {
  const TResponseParts a = SplitResponse(A);
  const TResponseParts b = SplitResponse(B);
  return a.ContentType == b.ContentType &&
         QByteArrayView(A).sliced(a.BodyStart) == QByteArrayView(B).sliced(b.BodyStart);
}

TPageText ReadPageText(const QByteArray& Response, const QStringList& WatchOnly, const QStringList& Ignore,
                       const QStringList& JsonPaths) {
  TPageText out;
  out.Response = Response;
  const TResponseParts parts = SplitResponse(Response);
  const QByteArrayView body = QByteArrayView(Response).sliced(parts.BodyStart);
  const quint32 bodyStart = static_cast<quint32>(parts.BodyStart);
  // A body with a zero byte is no text whatever its header claims.
  if (body.isEmpty() || body.contains('\0')) return out;
  out.Feed = ReadFeed(Response, JsonPaths);
  // Feeds are tried before the declared type counts. A feed with a problem leaves IsText false,
  // which sends CompareByRules to the bytes.
  if (out.Feed.IsFeed() || !out.Feed.Problem.isEmpty()) {
    out.IsText = out.Feed.IsFeed();
    out.Problem = out.Feed.Problem;
    return out;
  }
  QByteArray type = parts.Type();
  // Only a missing type is guessed, from the first 512 bytes: a body opening with blanks and then
  // "<" is read as HTML.
  if (type.isEmpty()) {
    const QByteArray start =
        body.first(std::min<qsizetype>(body.size(), 512)).toByteArray().trimmed().toLower();
    if (start.startsWith("<")) type = "text/html";
  }
  if (IsJsonType(type)) {
    ReadJsonText(body, bodyStart, JsonPaths, out);
    return out;
  }
  const QByteArray charset = PageCharset(Response, FindHeaderEnd(Response));
  if (IsHtmlType(type))
    ReadHtml(ToUtf8(body, charset), bodyStart, WatchOnly, Ignore, out);
  else if (type == "text/plain")
    ReadPlain(ToUtf8(body, charset), bodyStart, out);
  // Types that no branch takes arrive here with IsText still false.
  return out;
}
