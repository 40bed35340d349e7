#pragma once
// The rule that says whether an automatic retrieval interval has run out.
#include "app/datetime.h"

// Whole units (1 seconds, 2 minutes, 3 hours, 4 days) elapsed since LastRetrieved reach Count; never
// while the clock lies before it.
bool IsDue(TDateTime LastRetrieved, int Count, int Unit);
