#include "views/textviews.h"

#include <algorithm>
#include <array>

#include "app/messages.h"

namespace {

// The response is searched as a zero-terminated text: a zero byte ends every search.
QByteArrayView ZeroTerminated(QByteArrayView Data) {
  const qsizetype zero = Data.indexOf('\0');
  return zero < 0 ? Data : Data.first(zero);
}

// The search for the content type also loses the last byte of the response to the terminator.
QByteArrayView SearchedText(QByteArrayView Data) {
  return ZeroTerminated(Data.isEmpty() ? Data : Data.first(Data.size() - 1));
}

// The view is meant to fit in 2n + 1 bytes, at most 64000; a text with many line ends gets more room
// rather than being cut.
qsizetype HtmlBufSize(qsizetype DataSize, qsizetype LineFeeds) {
  const qsizetype planned = std::min<qsizetype>(2 * DataSize + 1, 64000);
  return std::max(planned, DataSize + LineFeeds + 1);
}

struct TTagMarker {
  QByteArrayView Tag;
  QByteArrayView Marker;
};

constexpr QByteArrayView LineBreak = "\r\n";

constexpr std::array<TTagMarker, 5> TagMarkers{{
    {"<P>", LineBreak},
    {"<BR>", LineBreak},
    {"<HR>", "\r\n----------------\r\n"},
    {"<LI>", "\r\n\x95 "},
    {"</TITLE>", "\r\n==========================\r\n"},
}};

// What the tag closed by the ">" at End adds to the plain text. Only the bare tag names count: with an
// attribute or a blank inside the brackets nothing matches.
QByteArrayView MarkerForTagAt(QByteArrayView Body, qsizetype End) {
  constexpr qsizetype Longest = 8;  // "</TITLE>"
  const qsizetype start = std::max<qsizetype>(0, End - (Longest - 1));
  std::array<char, Longest> upper{};
  const qsizetype length = End + 1 - start;
  for (qsizetype i = 0; i < length; ++i) {
    const char c = Body[start + i];
    upper[i] = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
  }
  const QByteArrayView tail(upper.data(), length);
  for (const TTagMarker& entry : TagMarkers)
    if (tail.endsWith(entry.Tag)) return entry.Marker;
  if (length >= 5) {
    const QByteArrayView heading = tail.last(5);
    if (heading.startsWith("</H") && heading[3] >= '1' && heading[3] <= '9' && heading[4] == '>')
      return LineBreak;
  }
  return {};
}

}  // namespace

THeaderEnd FindHeaderEnd(QByteArrayView Data) {
  THeaderEnd found;
  // A response without a body ends with its empty line, so its last byte must not be lost here.
  const QByteArrayView text = ZeroTerminated(Data);
  qsizetype end = text.indexOf("\r\n\r\n");
  qsizetype terminator = 4;
  if (end < 0) {
    end = text.indexOf("\n\n");
    terminator = 2;
  }
  if (end < 0) return found;
  found.HeaderEnd = int(end);
  found.BodyStart = int(end + terminator);
  found.HeaderLen = found.BodyStart;
  return found;
}

bool IsGifResponse(QByteArrayView Data, const THeaderEnd& Header) {
  if (Header.HeaderEnd < 0) return false;
  // A header end found in other data, such as the copy before a refresh, says nothing about this one.
  if (Header.HeaderEnd >= Data.size() || Header.BodyStart > Data.size()) {
    ReportMessage("Error while checking response header for GIF content");
    return false;
  }
  const QByteArrayView text = SearchedText(Data);
  return text.contains("Content-Type: image/gif") || text.contains("Content-type: image/gif") ||
         text.contains("content-type: image/gif");
}

std::optional<TTextView> HtmlSourceText(QByteArrayView Data, int ChangePos) {
  const qsizetype lineFeeds = std::count(Data.begin(), Data.end(), '\n');
  TTextView view;
  if (!Guarded("ERROR - could not get memory to show data.",
               [&] { view.Text.reserve(HtmlBufSize(Data.size(), lineFeeds)); }))
    return std::nullopt;
  int memoChangePos = ChangePos;
  for (qsizetype i = 0; i < Data.size(); ++i) {
    const char c = Data[i];
    if (c == '\n') {
      view.Text.append('\r');
      // The LF at the change itself counts too, so the position lands on the LF, not on its new CR.
      if (i <= ChangePos) ++memoChangePos;
    }
    view.Text.append(c);
  }
  view.MemoChangePos = memoChangePos;
  return view;
}

std::optional<TTextView> PlainText(QByteArrayView Body, int BodyChangePos) {
  TTextView view;
  if (!Guarded("ERROR - could not get memory to show data. Code W2233",
               [&] { view.Text.reserve(Body.size()); }))
    return std::nullopt;
  bool copying = true;
  for (qsizetype i = 0; i < Body.size(); ++i) {
    const char c = Body[i];
    if (c == '<') copying = false;
    if (copying && c != '\r') view.Text.append(c == '\n' ? ' ' : c);
    if (c == '>') {
      copying = true;
      const QByteArrayView marker = MarkerForTagAt(Body, i);
      if (const qsizetype bullet = marker.indexOf(PlainTextBullet); bullet >= 0)
        view.BulletOffsets.append(int(view.Text.size() + bullet));
      view.Text.append(marker);
    }
    // Positions count from 1 here: the change is placed after the byte in front of it.
    if (BodyChangePos == i + 1) view.MemoChangePos = int(view.Text.size());
  }
  return view;
}
