#pragma once
// The HTML parse behind the text form of a page with selectors: libxml2's tree of the page, and where in
// the parser's input each start tag and each run of text ended, from which the walk over the tree knows
// the origin of every byte of the text; and what an element is to the walk, which the parse without a
// tree (pagestream.h) tells the same way. Only the text form's files use it.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <QByteArray>
#include <memory>
#include <vector>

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

// Where an element stands in the page's layout, for the counts it shows (the bits of Layout).
enum TLayout : quint8 {
  LayoutBlock = 1,   // a paragraph, list item, table cell or heading: running text, with words of its own
  LayoutChrome = 2,  // the page's header, footer, navigation or side column: never running text
  LayoutHolder = 4,  // a link, button, badge or inline run, whose whole text may be a count
};

struct TElement {
  quint32 TagEnd;  // where its start tag ended in the input
  TElementKind Kind;
  quint8 Layout;
};

struct TDocDeleter {
  void operator()(xmlDoc* Doc) const { xmlFreeDoc(Doc); }
};
using TDoc = std::unique_ptr<xmlDoc, TDocDeleter>;

// The walk finds a node's records through its _private: an element's is one past the index of its
// record in Elements, a text node's one past the index of its first run in Runs.
struct TParsedHtml {
  TDoc Doc;  // none when the parser could not be set up
  std::vector<TElement> Elements;
  std::vector<TRun> Runs;
};

// Where the parser stands in its input, as the offsets of the element and text records count.
quint32 InputOffset(xmlParserCtxtPtr Context);
// The value of an attribute of a start tag, as the parser hands them over: names and values in turn,
// a value null for a bare name.
const xmlChar* const* FindAttribute(const xmlChar** Attributes, const char* Name);
// What no reader sees: code, templates, hidden fields and everything marked hidden. Name is the tree's,
// which has lost any prefix ("x:script" is a script); attribute names keep theirs.
TElementKind KindOf(const xmlChar* Name, const xmlChar** Attributes);
quint8 LayoutOf(const xmlChar* Name, const xmlChar** Attributes);

// Selected: whether XPath will run over the tree. Unless it does, the tree keeps only the attributes
// the walk reads.
TParsedHtml ParseHtml(const QByteArray& Utf8, bool Selected);
