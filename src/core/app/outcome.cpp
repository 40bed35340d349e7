/*
 * Keeps the exit status in one process-wide variable and prints batch lines.
 */
#include "app/outcome.h"

#include <cstdio>

#include "app/settings.h"

namespace {

TExitCode Noted = TExitCode::Success;

}  // namespace

void NoteExitCode(TExitCode Code) {
  // CacheNotWritten followed by BatchStalled stays CacheNotWritten.
  if (Noted == TExitCode::Success) Noted = Code;
}

TExitCode ExitCode() {
  return Noted;
}

void ResetExitCode() {
  Noted = TExitCode::Success;
}

void TellBatchLog(const QString& Line) {
  if (!IsBatchMode()) return;
  std::fprintf(stderr, "%s\n", Line.toLocal8Bit().constData());
  std::fflush(stderr);
}
