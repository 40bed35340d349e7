#pragma once
// Change detection between two copies of a page: pure, bytes in and a result out.
#include <QByteArray>
#include <QString>

// The first occurrence of Text, looking only at the bytes before the copy's first zero byte and never
// at its last byte; -1 when there is none.
qsizetype FindInCopy(const QByteArray& Copy, const char* Text);
// The offset up to which the new copy's header never counts: the line feed ending its "Date:" line, or
// 0 when the copy has no status line or no Date line in its header.
qsizetype FindDateLineEnd(const QByteArray& New);
// Whether the difference at offset Q, after K compared bytes, lies in a run of time text ("11:25:53
// pm") that reaches a blank, or K bytes, on both sides.
bool IsTimeText(const QByteArray& New, qsizetype Q, qsizetype K);

// The differences a comparison let pass, so the user can see why a page that differed in bytes still
// counted as unchanged.
enum TExcused : unsigned {
  ExcusedDateLine = 1,  // at or before the end of the new copy's Date line
  ExcusedHeader = 2,    // in a header that IgnoreHeaderChanges leaves out
  ExcusedTimeText = 4,  // in time text the item ignores
  ExcusedShorter = 8,   // the new copy is the start of the previous one
};

struct TChange {
  bool Changed = false;
  qint32 ChangePos = 0;  // offset in the new copy of the first difference that counts; 0 when none
  unsigned Excused = 0;  // of an unchanged comparison: what differed all the same (TExcused bits)
};

TChange CompareCopies(const QByteArray& New, const QByteArray& Old, bool IgnoreHeaderChanges,
                      bool IgnoreTimeText);

// One line for the data window: where the first counted difference lies (header or body, the byte
// offset, the line and its text), or what the comparison excused. HadPrevious is false for a first copy.
QString ComparisonNote(const TChange& Change, const QByteArray& New, bool HadPrevious);
