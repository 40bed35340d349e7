/*
 * Finds the first difference that counts between a new copy and an old one. CompareCopies walks
 * both in step, from their first bytes or from their header ends, and passes over differences up
 * to the end of the new copy's Date line and, on request, those inside text that looks like a
 * time.
 */
#include "retrieval/changes.h"

#include <QByteArrayView>

namespace {

bool IsTimeTextChar(char C) {
  return (C >= '0' && C <= '9') || C == '.' || C == ':' || C == 'A' || C == 'M' || C == 'P' || C == 'a' ||
         C == 'm' || C == 'p';
}

// The blank line that ends the header: CR LF CR LF, or LF LF when there is none.
qsizetype FindHeaderEnd(const QByteArray& Copy) {
  const qsizetype crlf = FindInCopy(Copy, "\r\n\r\n");
  return crlf >= 0 ? crlf : FindInCopy(Copy, "\n\n");
}

}  // namespace

// Searches only before the first NUL and never in the last byte: in the four bytes "ab\n\n" the
// limit is 3, so "\n\n" is not found and the result is -1.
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
  // A "\nDate:" in the body must not stretch the protected part over page text.
  if (headerEnd < 0 || dateLine >= headerEnd) return 0;
  return New.indexOf('\n', dateLine + 1);
}

// Walks back from Q, then forward, to a space on each side. K is Q's distance from the start of
// the comparison, so the walk back never leaves the compared part. In " 10:42 " a difference at
// the 2 passes; in " 10x42 " the x fails it.
bool IsTimeText(const QByteArray& New, qsizetype Q, qsizetype K) {
  for (qsizetype i = 0; i < K; ++i) {
    const char c = New.at(Q - i);
    if (c == ' ') break;
    if (!IsTimeTextChar(c)) return false;
  }
  for (qsizetype i = 0; i < K; ++i) {
    if (Q + i >= New.size()) return false;
    const char c = New.at(Q + i);
    if (c == ' ') return true;
    if (!IsTimeTextChar(c)) return false;
  }
  return true;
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
  for (qsizetype k = 0; k < lengthNew; ++k) {
    const qsizetype q = startNew + k;
    // New bytes past the old copy's end are a change: 100 old bytes against 120 new ones give
    // position 100.
    if (k >= lengthOld) return {true, static_cast<qint32>(q)};
    if (New.at(q) == Old.at(startOld + k)) continue;
    if (q > protectedEnd && !(IgnoreTimeText && IsTimeText(New, q, k))) return {true, static_cast<qint32>(q)};
  }
  return {};
}
