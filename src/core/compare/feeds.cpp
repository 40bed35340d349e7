/*
 * Decides from a response's Content-Type and, where that says little, from the body itself whether
 * it is a JSON Feed or an XML feed, and has the matching reader fill in the entries. JSON is read
 * here, XML by ReadXmlFeed; both give origins relative to the body, and the last step of ReadFeed
 * shifts them to the whole response. The tree walk and the HTML reader in the middle serve both
 * formats, so that markup is turned into words the same way for either.
 */
#include "compare/feeds.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <string>

#include "compare/feedread.h"
#include "compare/jsontext.h"
#include "compare/pagebody.h"
#include "compare/pageparse.h"

namespace {

// How far into an undeclared body its first element is looked for.
constexpr qsizetype SniffLength = 64 * 1024;

const QLatin1String JsonFeedVersion("https://jsonfeed.org/version/");

// Types a feed is served under by servers that do not name it: XML in general, or a guess.
bool MayHoldFeed(const QByteArray& Type) {
  return Type.isEmpty() || Type == "text/xml" || Type == "application/xml" || Type.endsWith("+xml") ||
         Type == "text/html" || Type == "text/plain" || Type == "application/octet-stream";
}

// Whether the first element, past the XML declaration, comments and a DOCTYPE with its internal subset,
// is an rss or a feed element. Cheap, so that a page is not parsed as XML only to find it is none.
bool StartsAsFeed(QByteArrayView Body) {
  QByteArrayView rest = Body.first(std::min(Body.size(), SniffLength));
  if (rest.startsWith("\xEF\xBB\xBF")) rest = rest.sliced(3);
  // When the end mark is missing, rest becomes empty, which ends the loop and makes the answer no.
  const auto skipPast = [&rest](QByteArrayView End) {
    const qsizetype at = rest.indexOf(End);
    rest = at < 0 ? QByteArrayView() : rest.sliced(at + End.size());
  };
  while (true) {
    rest = rest.trimmed();
    if (rest.startsWith("<?")) {
      skipPast("?>");
    } else if (rest.startsWith("<!--")) {
      skipPast("-->");
    } else if (rest.startsWith("<!")) {
      // A "[" before the first ">" opens an internal subset, whose declarations have a ">" of
      // their own. Skipping straight to the first ">" would stop inside the subset, so the "]" is
      // passed first.
      const qsizetype subset = rest.indexOf('['), end = rest.indexOf('>');
      if (subset >= 0 && subset < end) skipPast("]");
      skipPast(">");
    } else {
      break;
    }
  }
  if (!rest.startsWith('<')) return false;
  qsizetype end = 1;
  while (end < rest.size() && !QByteArrayView(" \t\r\n/>").contains(rest[end])) ++end;
  const QByteArrayView name = rest.sliced(1, end - 1);
  // A prefix is accepted here without a look at its namespace; ReadXmlFeed checks that and leaves
  // Kind None when it is not Atom's.
  return name == "rss" || name == "feed" || name.endsWith(":feed");
}

// A numeric id becomes the shortest digits that read back as the same number, so 42 and "42" are
// one id. A value that is neither number nor string gives an empty id.
QString IdText(const QJsonValue& Value) {
  return Value.isDouble() ? QString::number(Value.toDouble(), 'g', QLocale::FloatingPointShortest)
                          : Value.toString().trimmed();
}

// Qt's JSON classes keep no positions, so Origin stays 0 here and ends up as the body's start.
TFeed ReadJsonFeed(QByteArrayView Body, bool Served) {
  TFeed feed;
  auto parsed = ParseJson(Body);
  if (const QString* problem = std::get_if<QString>(&parsed)) {
    feed.Problem = *problem;
    return feed;
  }
  const QJsonObject top = std::get<QJsonDocument>(parsed).object();
  if (!top.value("version").toString().startsWith(JsonFeedVersion)) {
    if (Served) feed.Problem = NoFeedProblem("names no JSON Feed version");
    return feed;
  }
  feed.Kind = TFeedKind::JsonFeed;
  THtmlText htmlText;
  for (const QJsonValue& value : top.value("items").toArray()) {
    const QJsonObject item = value.toObject();
    if (item.isEmpty()) continue;
    TFeedEntry entry;
    entry.Link = item.value("url").toString().trimmed();
    entry.Id = IdText(item.value("id"));
    if (entry.Id.isEmpty()) entry.Id = entry.Link;
    entry.Title = item.value("title").toString().simplified();
    // The member's presence decides, not its content: an empty content_html still wins over a
    // filled content_text.
    if (item.contains("content_html"))
      entry.Text = htmlText(item.value("content_html").toString());
    else if (item.contains("content_text"))
      entry.Text = item.value("content_text").toString().simplified();
    else
      entry.Text = item.value("summary").toString().simplified();
    feed.Entries.push_back(std::move(entry));
  }
  return feed;
}

bool IsNamed(const xmlNode* Node, const char* Name) {
  return xmlStrcasecmp(Node->name, reinterpret_cast<const xmlChar*>(Name)) == 0;
}

}  // namespace

// A blank goes in on entering an element and on climbing out of one, so "a", then "b" in an
// element of its own, then "c" come out as three words, not as "abc". Runs of blanks stay in the
// result; callers simplify or trim it.
QString TextBelow(const xmlNode* Top) {
  std::string text;
  const xmlNode* node = Top->children;
  while (node) {
    if ((node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) && node->content)
      text += reinterpret_cast<const char*>(node->content);
    const bool element = node->type == XML_ELEMENT_NODE;
    if (element) text += ' ';
    if (element && node->children && !IsNamed(node, "script") && !IsNamed(node, "style")) {
      node = node->children;
      continue;
    }
    // Climbs until a node has a sibling to go on with. Top is tested first, so the walk does not
    // stray into Top's own siblings.
    while (node != Top && !node->next) {
      node = node->parent;
      text += ' ';
    }
    node = node == Top ? nullptr : node->next;
  }
  return QString::fromUtf8(text);
}

QString NoFeedProblem(const QString& Why) {
  return "The response is served as a feed but " + Why + '.';
}

THtmlText::THtmlText() : Context(htmlNewParserCtxt()) {}

QString THtmlText::operator()(const QString& Html) {
  // Most titles and many summaries hold no markup at all.
  if (!Context || (!Html.contains('<') && !Html.contains('&'))) return Html.simplified();
  const QByteArray utf8 = Html.toUtf8();
  const TDoc doc(
      htmlCtxtReadMemory(Context.get(), utf8.constData(), static_cast<int>(utf8.size()), nullptr, "UTF-8",
                         HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET));
  if (!doc) return Html.simplified();
  return TextBelow(reinterpret_cast<const xmlNode*>(doc.get())).simplified();
}

TFeed ReadFeed(const QByteArray& Response, const QStringList& JsonPaths) {
  const TResponseParts parts = SplitResponse(Response);
  const QByteArrayView body = QByteArrayView(Response).sliced(parts.BodyStart);
  const QByteArray type = parts.Type();
  TFeed feed;
  // The version names the JSON Feed; "jsonfeed.org" is in it however its slashes are escaped.
  const bool jsonLike = IsJsonType(type) || (MayHoldFeed(type) && body.trimmed().startsWith('{'));
  if (type == "application/feed+json" || (jsonLike && body.contains("jsonfeed.org"))) {
    // With paths given the feed stays at Kind None, yet this branch is still taken, so the XML
    // reader is not tried either.
    if (JsonPaths.isEmpty()) feed = ReadJsonFeed(body, type == "application/feed+json");
  } else if (type == "application/rss+xml" || type == "application/atom+xml") {
    feed = ReadXmlFeed(body, true);
  } else if (MayHoldFeed(type) && StartsAsFeed(body)) {
    // The bytes only suggest a feed: with Served false, a body that proves to be none gets no
    // Problem.
    feed = ReadXmlFeed(body, false);
  }
  feed.Start = static_cast<quint32>(parts.BodyStart);
  for (TFeedEntry& entry : feed.Entries) entry.Origin += feed.Start;
  return feed;
}
