#pragma once
// An outline as a user's grows: folders at the top level, each followed by its page items one level
// below, every page item with an index line and a stored copy in the cache folder.
#include "outline/outlineowner.h"

// Fills Owner with Count lines; the cache folder and the program-wide index must be set up already.
void BuildCachedOutline(TOutlineOwner& Owner, int Count);
