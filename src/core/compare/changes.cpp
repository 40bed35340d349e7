#include "compare/changes.h"

#include <QByteArrayView>
#include <QStringDecoder>
#include <QStringList>
#include <algorithm>
#include <cstring>

namespace {

// How many bytes A and B have the same from their start, at most Count. Equal runs are skipped a block at
// a time: nearly every byte of a page retrieved again is what it was.
qsizetype SameRun(const char* A, const char* B, qsizetype Count) {
  constexpr qsizetype Block = 64;
  qsizetype k = 0;
  while (k + Block <= Count && std::memcmp(A + k, B + k, Block) == 0) k += Block;
  while (k < Count && A[k] == B[k]) ++k;
  return k;
}

bool IsTimeTextChar(char C) {
  return (C >= '0' && C <= '9') || C == '.' || C == ':' || C == 'A' || C == 'M' || C == 'P' || C == 'a' ||
         C == 'm' || C == 'p';
}

// The blank line that ends the header: CR LF CR LF, or LF LF when there is none.
qsizetype FindHeaderEnd(const QByteArray& Copy) {
  const qsizetype crlf = FindInCopy(Copy, "\r\n\r\n");
  return crlf >= 0 ? crlf : FindInCopy(Copy, "\n\n");
}

// The ends of the runs of time text around the differing bytes of one walk. Each byte is looked at
// once from behind and once from ahead for the whole walk; looking afresh at every difference costs a
// look back and forth per byte, which a page of digits that differs throughout turns into seconds.
class TTimeTextRuns {
 public:
  explicit TTimeTextRuns(const QByteArray& ANew) : New(ANew) {}

  // Q never decreases from one call to the next.
  bool IsTimeText(qsizetype Q, qsizetype K) {
    for (; Seen < Q; ++Seen)
      if (!IsTimeTextChar(New[Seen + 1])) LastStop = Seen + 1;
    // Looking back from Q over K bytes meets LastStop only when it lies within them.
    if (LastStop >= 0 && Q - LastStop < K && New[LastStop] != ' ') return false;
    if (NextStop < Q)
      for (NextStop = Q; NextStop < New.size() && IsTimeTextChar(New[NextStop]);) ++NextStop;
    if (NextStop - Q >= K) return true;
    return NextStop < New.size() && New[NextStop] == ' ';
  }

 private:
  const QByteArray& New;
  qsizetype Seen = -1;      // the bytes up to here have been looked at from behind
  qsizetype LastStop = -1;  // the last of them that is no time text (a blank included)
  qsizetype NextStop = -1;  // the first byte from the latest Q on that is no time text, or the end
};

// The line of the new copy that holds its first counted difference, as the window's info tells it.
QString FirstDifferenceNote(const QByteArray& New, qint32 ChangePos) {
  constexpr qsizetype ShownLine = 80;
  const qsizetype headerEnd = FindHeaderEnd(New);
  const bool inHeader = headerEnd >= 0 && ChangePos < headerEnd;
  const QByteArrayView before = QByteArrayView(New).first(ChangePos);
  const qsizetype lineStart = before.lastIndexOf('\n') + 1;
  qsizetype lineEnd = New.indexOf('\n', ChangePos);
  if (lineEnd < 0) lineEnd = New.size();
  QByteArrayView line = QByteArrayView(New).sliced(lineStart, lineEnd - lineStart);
  if (line.endsWith('\r')) line.chop(1);
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString text = utf8(line.first(std::min(line.size(), ShownLine)));
  if (utf8.hasError()) text = QString::fromLatin1(line.first(std::min(line.size(), ShownLine)));
  return QStringLiteral("First counted difference: %1, byte %2, line %3: \"%4\"")
      .arg(inHeader ? QStringLiteral("header") : QStringLiteral("body"))
      .arg(ChangePos)
      .arg(before.count('\n') + 1)
      .arg(text.simplified());
}

}  // namespace

qsizetype FindInCopy(const QByteArray& Copy, const char* Text) {
  qsizetype limit = Copy.indexOf('\0');
  if (limit < 0 || limit > Copy.size() - 1) limit = Copy.size() - 1;
  if (limit <= 0) return -1;
  return QByteArrayView(Copy.constData(), limit).indexOf(QByteArrayView(Text));
}

qsizetype FindDateLineEnd(const QByteArray& New) {
  if (FindInCopy(New, "HTTP/") != 0) return 0;
  const qsizetype dateLine = FindInCopy(New, "\nDate:");
  if (dateLine < 0) return 0;
  const qsizetype headerEnd = FindHeaderEnd(New);
  if (headerEnd < 0 || dateLine >= headerEnd) return 0;
  return New.indexOf('\n', dateLine + 1);
}

bool IsTimeText(const QByteArray& New, qsizetype Q, qsizetype K) {
  return TTimeTextRuns(New).IsTimeText(Q, K);
}

TChange CompareCopies(const QByteArray& New, const QByteArray& Old, bool IgnoreHeaderChanges,
                      bool IgnoreTimeText) {
  const qsizetype protectedEnd = FindDateLineEnd(New);
  qsizetype startNew = 0, lengthNew = New.size(), startOld = 0, lengthOld = Old.size();
  if (IgnoreHeaderChanges) {
    const qsizetype headerEnd = FindHeaderEnd(New);
    if (headerEnd >= 0) {
      startNew = headerEnd;
      lengthNew = New.size() - headerEnd;
      const qsizetype oldHeaderEnd = FindHeaderEnd(Old);
      if (oldHeaderEnd >= 0) {
        startOld = oldHeaderEnd;
        lengthOld = Old.size() - oldHeaderEnd;
      }
    }
  }
  TTimeTextRuns timeText(New);
  unsigned excused = 0;
  const qsizetype common = std::min(lengthNew, lengthOld);
  for (qsizetype k = 0; k < lengthNew; ++k) {
    k += SameRun(New.constData() + startNew + k, Old.constData() + startOld + k, common - k);
    if (k >= lengthNew) break;
    const qsizetype q = startNew + k;
    if (k >= lengthOld) return {true, static_cast<qint32>(q)};
    if (q <= protectedEnd)
      excused |= ExcusedDateLine;
    else if (IgnoreTimeText && timeText.IsTimeText(q, k))
      excused |= ExcusedTimeText;
    else
      return {true, static_cast<qint32>(q)};
  }
  if (lengthOld > lengthNew) excused |= ExcusedShorter;
  // The walk never looked at the headers it left out; they are short, and only an unchanged page
  // needs to know.
  if (QByteArrayView(New).first(startNew) != QByteArrayView(Old).first(startOld)) excused |= ExcusedHeader;
  return {false, 0, excused};
}

QString ComparisonNote(const TChange& Change, const QByteArray& New, bool HadPrevious) {
  if (!HadPrevious) return QStringLiteral("First copy: there was no earlier copy to compare with.");
  if (Change.Changed) return FirstDifferenceNote(New, Change.ChangePos);
  if (Change.Excused == 0) return QStringLiteral("Unchanged: the same bytes as the copy before.");
  QStringList reasons;
  if (Change.Excused & ExcusedDateLine)
    reasons << QStringLiteral("in the status line or up to the Date line");
  if (Change.Excused & ExcusedHeader) reasons << QStringLiteral("in the header, which is ignored");
  if (Change.Excused & ExcusedTimeText) reasons << QStringLiteral("in time text, which this item ignores");
  if (Change.Excused & ExcusedShorter) reasons << QStringLiteral("by ending sooner, which never counts");
  return QStringLiteral("Unchanged: the bytes differed only ") + reasons.join(QStringLiteral(", ")) +
         QLatin1Char('.');
}
