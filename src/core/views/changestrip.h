#pragma once
// Where a page's changes go on a strip of the last 90 days, today the last: one mark per change, and the
// changes that fall on the same point of the strip in one mark. Pure: times and a width in, marks out.
#include <QString>
#include <vector>

#include "app/datetime.h"

inline constexpr int StripDays = 90;

struct TStripMark {
  int X = 0;      // 0 at the start of the first day, Width - 1 at the end of today
  int Count = 0;  // changes at this point
  TDateTime First = Never;
  TDateTime Last = Never;
  QString Tip;  // "Changed <time>", or "3 changes, <first> to <last>"
};

struct TChangeStrip {
  TDateTime FirstDay = 0;  // midnight at the start of the first day
  TDateTime LastDay = 0;   // midnight at the start of today
  QString FirstDayText;
  QString LastDayText;
  std::vector<TStripMark> Marks;  // left to right
  QString Note;                   // what the strip says when no change falls on it; empty otherwise
};

TChangeStrip ChangeStrip(std::vector<TDateTime> Changes, TDateTime Now, int Width);
