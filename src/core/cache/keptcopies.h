#pragma once
// Earlier copies of a page, kept beside its cache file: "<CacheID>_<change time>_<size>.kept", the
// change time to the millisecond as yyyyMMddHHmmsszzz and the size the copy had when it was kept, so a
// copy cut short later is told apart from a whole one. The current copy stays "<CacheID>.cac".
#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

#include "app/datetime.h"
#include "cache/cachefile.h"

struct TKeptCopy {
  TDateTime Changed = Never;  // when this copy was stored as the page's new copy
  qint64 Size = 0;
  QString FileName;
};

QString KeptCopyName(qint32 CacheID, TDateTime Changed, qint64 Size);
// The earlier copies of one page, oldest first: the newest KeepCopies - 1 of them, whatever waits to be
// dropped.
std::vector<TKeptCopy> KeptCopies(qint32 CacheID);

// Keeps the current cache file, stored at Changed and Size bytes long, as an earlier copy by renaming
// it: the cache file's name is then free for the new copy. Returns the kept copy's name, empty when
// there was no current file to keep (or it could not be renamed, which is told).
QString KeepCurrentCopy(qint32 CacheID, TDateTime Changed, qint64 Size);
// The new copy could not take the cache file's name: the copy kept just now is the current one again.
bool PutBackCurrentCopy(qint32 CacheID, const QString& Kept);
// A run killed between keeping the current copy and renaming the new one into place left the page
// with no cache file: its newest kept copy is the current one. Run at start, before the index journal
// is read, which tells the copy in place by its bytes.
void RestoreInterruptedCopies();
// Drops the oldest earlier copies of a page until Keep remain.
void DropOldestCopies(qint32 CacheID, int Keep);
// Drops what every page kept since the last drop holds past the KeepCopies setting, and at the first
// drop of a run what an earlier run left: off the path of the retrievals, which only rename.
void DropSurplusCopies();
// The same for one page whose retrieval has ended, its files removed on a thread of their own while the
// program goes on (a batch run does not wait for them at its end); DropSurplusCopies waits until they are
// gone.
void DropSurplusCopiesSoon(qint32 CacheID);
// Every earlier copy of a page whose item was deleted or now watches another path, and its record of
// changes and its text form with them.
void DropKeptCopies(qint32 CacheID);

// The copy the user saw last: the earlier copy whose change time, as the index writes it, is LastSeen;
// else the oldest one. None when no earlier copy is kept.
std::optional<TKeptCopy> CopyToCompare(qint32 CacheID, TDateTime LastSeen);

struct TKeptRead {
  QByteArray Data;
  QString Problem;  // why the copy could not be read whole; empty when Data holds it
};
// Largest is the largest cache file, given by a caller off the main thread, where settings are not read.
TKeptRead ReadKeptCopy(const TKeptCopy& Copy, qint64 Largest = LargestCacheFile());
// Why the copy cannot be read whole, as far as its size on disk tells without reading it; empty when
// nothing tells.
QString KeptCopyProblem(const TKeptCopy& Copy, qint64 Largest = LargestCacheFile());
