#pragma once
// A feed's entries, read from a stored response: RSS 2.0 and Atom 1.0 through libxml2's XML reader
// (network, entities and DTDs left alone), JSON Feed 1.1 through Qt's JSON reader. A response is a feed
// by its Content-Type or by its first element. Pure: the response's bytes in, the entries out.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

struct TFeedEntry {
  QString Id;          // its guid or id, else its link; empty when it has neither
  QString Title;       // as a reader sees it, words one blank apart; so are Text's
  QString Link;        // as written, perhaps relative to the feed's address
  QString Text;        // of its content, else its summary or description
  quint32 Origin = 0;  // where in the response it begins, to the line
};

enum class TFeedKind { None, Rss, Atom, JsonFeed };

struct TFeed {
  TFeedKind Kind = TFeedKind::None;  // None: no feed, or one that could not be read
  std::vector<TFeedEntry> Entries;   // in the feed's order
  quint32 Start = 0;                 // where the body begins in the response
  // Why a response that is served as a feed could not be read as one; empty for any other response.
  QString Problem;

  bool IsFeed() const { return Kind != TFeedKind::None; }
};

// JsonPaths are the item's "Watch the JSON at" entries: a JSON Feed watched at a path is watched there,
// not by entry.
TFeed ReadFeed(const QByteArray& Response, const QStringList& JsonPaths = {});
