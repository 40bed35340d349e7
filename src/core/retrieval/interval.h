#pragma once
// The rule that says whether an automatic retrieval interval has run out.
#include <QString>
#include <optional>

#include "app/datetime.h"

// Whole units (1 seconds, 2 minutes, 3 hours, 4 days) elapsed since LastRetrieved reach Count; never
// while the clock lies before it.
bool IsDue(TDateTime LastRetrieved, int Count, int Unit);
// The earliest time at which IsDue holds; none for an interval that never runs out.
std::optional<TDateTime> DueTime(TDateTime LastRetrieved, int Count, int Unit);
// The time from which an interval that ran out has run out twice over again: an item not retrieved
// since LastRetrieved is then long overdue. None for an interval that never runs out.
std::optional<TDateTime> OverdueTime(TDateTime LastRetrieved, int Count, int Unit);
// "5 minutes", "1 hour": Count of the unit (1 seconds, 2 minutes, 3 hours, 4 days).
QString IntervalText(int Count, int Unit);
