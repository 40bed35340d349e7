// Any bytes as a stored feed or JSON answer. The first line picks the Content-Type by its first
// character (a digit) and holds a "Watch the JSON at" path after it; the rest is the body, read as a feed
// and as the text form at that path, then compared with itself.
#include <cstdint>
#include <cstdlib>

#include "compare/feedcompare.h"
#include "compare/jsonpath.h"
#include "compare/pagetext.h"
#include "compare/textcompare.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const QByteArray input(reinterpret_cast<const char*>(Data), qsizetype(Size));
  const qsizetype lineEnd = input.indexOf('\n');
  const QByteArray line = lineEnd < 0 ? input : input.left(lineEnd);
  const QByteArray body = lineEnd < 0 ? QByteArray() : input.mid(lineEnd + 1);
  static const char* const types[] = {"application/rss+xml",
                                      "application/atom+xml",
                                      "application/feed+json",
                                      "application/json",
                                      "text/xml",
                                      "text/html"};
  const int pick = line.isEmpty() ? -1 : line[0] - '0';
  const QByteArray type = pick >= 0 && pick < 6 ? types[pick] : "";
  const QString path = QString::fromUtf8(line.mid(1));

  const TJsonPath compiled = CompileJsonPath(path);
  if (!compiled.Error.isEmpty() && !compiled.Steps.empty()) std::abort();

  const QByteArray response = "HTTP/1.0 200 OK\r\nContent-Type: " + type + "\r\n\r\n" + body;
  const TFeed feed = ReadFeed(response);
  if (feed.IsFeed() && !feed.Problem.isEmpty()) std::abort();
  for (const TFeedEntry& entry : feed.Entries)
    if (entry.Origin < feed.Start || entry.Origin > response.size()) std::abort();
  if (CompareFeeds(feed, feed).Count() != 0) std::abort();

  const TPageText text = ReadPageText(response, {}, {}, {path});
  if (!text.Text.isEmpty() && (text.Origin.empty() || text.Origin.front().Text != 0)) std::abort();
  for (qsizetype i = 0; i < text.Text.size(); ++i)
    if (text.OriginAt(i) > response.size()) std::abort();
  if (!text.IsText && !text.Text.isEmpty()) std::abort();
  if (text.IsText && text.BadRule.isEmpty() && CompareTexts(text, text, {}).Changed) std::abort();
  return 0;
}
