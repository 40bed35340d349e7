#include "views/changes.h"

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
  for (qsizetype k = 0; k < lengthNew; ++k) {
    const qsizetype q = startNew + k;
    if (k >= lengthOld) return {true, static_cast<qint32>(q)};
    if (New.at(q) == Old.at(startOld + k)) continue;
    if (q > protectedEnd && !(IgnoreTimeText && timeText.IsTimeText(q, k)))
      return {true, static_cast<qint32>(q)};
  }
  return {};
}
