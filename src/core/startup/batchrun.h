#pragma once
// Batch mode where nobody can see a window: the outline's parts run on their own.
#include "startup/startup.h"

// The outline's parts without a window, for a batch run on the offscreen platform: it loads the startup
// file, retrieves everything once the event loop runs, and ends the program when its work is done.
TMainWindow CreateBatchOwner();
