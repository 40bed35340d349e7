#pragma once
// What a run tells whoever started it, so a batch run under cron tells the truth: the exit status (the
// codes are listed in the README; the first failure noted is the one the program exits with) and one
// line on standard error per failed item.
#include <QString>

enum class TExitCode : int {
  Success = 0,
  StartupFailed = 1,      // the lock, the settings file, the cache folder or the main form
  StartupFileUnread = 2,  // the startup file named by LoadPath could not be read
  CacheNotWritten = 3,    // a cache file or the cache index could not be written
  BatchStalled = 4,       // batch mode stopped because no retrieval made progress for too long
};

void NoteExitCode(TExitCode Code);
TExitCode ExitCode();
void ResetExitCode();

// One line on standard error, in batch mode only: there nobody reads the boxes.
void TellBatchLog(const QString& Line);
