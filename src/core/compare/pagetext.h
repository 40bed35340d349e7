#pragma once
// The text a reader sees in one stored response: what the text-mode comparison compares. Pure: the
// response's bytes in, the text out, with the offset in the response that each byte of it came from.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

#include "compare/feeds.h"
#include "compare/noisetext.h"

// A stretch of the text whose bytes came from consecutive bytes of the response, from Response on; or,
// Fixed, all from Response itself (a link's target, which stands where its element starts).
struct TOriginRun {
  quint32 Text;
  quint32 Response;
  bool Fixed = false;
};

struct TPageText {
  // False for a response that is no text (an image, a binary body, no body at all): such copies are
  // compared by their bytes.
  bool IsText = false;
  // UTF-8; words separated by one blank. A link's target or an image's source is a word of its own
  // beginning with TargetMark, right where the element starts.
  QByteArray Text;
  // Where the bytes of Text came from in the response, in runs, the first at 0. A blank between words
  // has the origin of the word after it and falls in no run of its own.
  std::vector<TOriginRun> Origin;
  // The response itself (shared, not copied): the number conditions read their places in it again.
  QByteArray Response;
  QString Lang;                 // the page's lang attribute, for the names of months and days
  bool NothingToWatch = false;  // "Watch only" selectors or "Watch the JSON at" paths matched nothing
  // The counts the page's layout shows as counters (a link's whole text "13", a badge), in order.
  std::vector<TNoiseSpan> LayoutCounters;
  QString BadRule;  // a selector or path that does not compile, when one was given
  // A feed is compared by its entries, not by Text.
  TFeed Feed;
  // Why a response that claims to be text (JSON, a feed) could not be read as such; it is then no text.
  QString Problem;
  // The dates, times and counters in Text, once NoteNoise has found them: a kept text form is searched
  // once, not at every comparison it takes part in.
  bool NoiseNoted = false;
  std::vector<TNoiseSpan> Noise;

  // The offset in the response that byte At of Text came from (the last byte's past the end); 0 for an
  // empty text.
  quint32 OriginAt(qsizetype At) const;
};

inline constexpr char TargetMark = '\x01';

// WatchOnly and Ignore are the item's selector entries (CSS, or XPath starting with "/") for an HTML
// page; JsonPaths its "Watch the JSON at" entries for a JSON response.
TPageText ReadPageText(const QByteArray& Response, const QStringList& WatchOnly = {},
                       const QStringList& Ignore = {}, const QStringList& JsonPaths = {});

// Whether two responses certainly have the same text: the same body under the same Content-Type, so
// that neither needs parsing. (Their headers may differ, as every Date line does.)
bool SameTextSource(const QByteArray& A, const QByteArray& B);

// A link target or image source with the session, tracking, ad and cache-busting parameters dropped.
QByteArray CleanTarget(const QByteArray& Target, bool Image);
