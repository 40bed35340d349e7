#include "cache/cachefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDate>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>

#include "app/datetime.h"
#include "app/httpstatus.h"
#include "app/messages.h"
#include "app/outcome.h"
#include "app/replacefile.h"
#include "app/settings.h"
#include "cache/cacheindex.h"
#include "cache/history.h"
#include "cache/keptcopies.h"
#include "model/kestitem.h"

namespace {

// The status line is all the outline needs of a copy not yet loaded.
constexpr qint64 StatusLineRead = 256;

// The modification time as the wall clock of this machine shows it.
TDateTime FileTime(const struct stat& Info) {
  tm local{};
  localtime_r(&Info.st_mtim.tv_sec, &local);
  const double days = static_cast<double>(
      QDate(1899, 12, 30).daysTo(QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday)));
  const int msecs = ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000 +
                    static_cast<int>(Info.st_mtim.tv_nsec / 1000000);
  return days + msecs / 86400000.0;
}

// One look at the file gives existence, kind, size and time; errno tells a missing file from others.
bool StatFile(const QString& Name, struct stat& Info) {
  return ::stat(QFile::encodeName(Name).constData(), &Info) == 0;
}

void ReportTestFailed(const QString& Name) {
  ReportMessage("Error - TestForExistingCache routine failed on " + Name + ".");
}

// Reads the whole file through one descriptor; false when it cannot be opened or read, or is no
// regular file of at most LargestCacheFile() bytes. Missing is set when there is no such file.
bool ReadCacheBytes(const QString& Name, QByteArray& Bytes, struct stat& Info, bool& Missing, bool& Opened) {
  const int fd = ::open(QFile::encodeName(Name).constData(), O_RDONLY | O_CLOEXEC);
  Missing = fd < 0 && errno == ENOENT;
  Opened = fd >= 0;
  if (fd < 0) return false;
  bool read = ::fstat(fd, &Info) == 0 && S_ISREG(Info.st_mode) && Info.st_size <= LargestCacheFile();
  if (read) {
    Bytes.resize(static_cast<qsizetype>(Info.st_size));
    qsizetype done = 0;
    while (read && done < Bytes.size()) {
      const ssize_t got = ::read(fd, Bytes.data() + done, static_cast<size_t>(Bytes.size() - done));
      if (got < 0 && errno == EINTR) continue;
      read = got > 0;
      if (read) done += got;
    }
  }
  ::close(fd);
  return read;
}

}  // namespace

qint64 LargestCacheFile() {
  return Settings.MaxPageSize;
}

QString CacheFileName(qint32 CacheID) {
  return CacheDir + QLatin1Char('/') + QString::number(CacheID) + QStringLiteral(".cac");
}

QString CacheFileName(const TmyOutlineItem* Item) {
  return CacheFileName(Item->CacheID);
}

void TestForExistingCache(TmyOutlineItem* Item) {
  if (Item->CacheID == 0) return;
  const QString name = CacheFileName(Item);
  struct stat info {};
  if (!StatFile(name, info)) {
    if (errno != ENOENT && errno != ENOTDIR) {
      ReportTestFailed(name);
      Item->DataSize = 0;
    }
    return;
  }
  // A file that cannot be read is found out when it is loaded, which reports it in these words.
  if (!S_ISREG(info.st_mode) || info.st_size > LargestCacheFile()) {
    ReportTestFailed(name);
    Item->DataSize = 0;
    return;
  }
  Item->DataSize = static_cast<qint32>(info.st_size);
  Item->StoredStatus = UnreadStoredStatus;
  Item->LastRetrieved = FileTime(info);
  Cache->GetCacheIndexItem(Item);
  Item->CacheLoaded = false;
}

void EnsureCacheLoaded(TmyOutlineItem* Item) {
  if (!Item->CacheLoaded) LoadCacheFile(Item);
  Item->CacheLoaded = true;
}

void LoadCacheFile(TmyOutlineItem* Item) {
  if (Item->CacheID == 0) return;
  const QString name = CacheFileName(Item);
  // Noted on disk by TestForExistingCache and never loaded since.
  const bool noted = !Item->CacheLoaded && Item->Data.isEmpty() && Item->DataSize > 0;
  QByteArray bytes;
  struct stat info {};
  bool missing = false;
  bool opened = false;
  if (!ReadCacheBytes(name, bytes, info, missing, opened)) {
    if (missing) return;
    if (!opened && noted)
      ReportTestFailed(name);
    else
      ReportMessage("Error trying to open a cache file. It may have been opened from another application.");
    Item->Data.clear();
    Item->DataSize = 0;
    return;
  }
  Item->Data = bytes;
  Item->DataSize = static_cast<qint32>(bytes.size());
  Item->StoredStatus = static_cast<qint16>(ParseStatusLine(bytes).Code);
  Item->LastRetrieved = FileTime(info);
  Cache->GetCacheIndexItem(Item);
  Item->CacheLoaded = true;
}

qint16 StoredStatusOf(const TmyOutlineItem* Item) {
  if (Item->StoredStatus != UnreadStoredStatus) return Item->StoredStatus;
  Item->StoredStatus = 0;
  QFile file(CacheFileName(Item));
  if (file.open(QIODevice::ReadOnly))
    Item->StoredStatus = static_cast<qint16>(ParseStatusLine(file.read(StatusLineRead)).Code);
  return Item->StoredStatus;
}

void WriteCacheFile(TmyOutlineItem* Item, std::optional<TDateTime> ReplacedChanged) {
  if (Item->CacheID == 0 || Item->Data.isEmpty() || Item->DataSize <= 0) return;
  const QString kept = ReplacedChanged && Settings.KeepCopies > 1
                           ? KeepCurrentCopy(Item->CacheID, *ReplacedChanged)
                           : QString();
  const bool stored =
      Item->Data.size() >= Item->DataSize &&
      !ReplaceFileBytes(CacheFileName(Item), Item->Data.left(Item->DataSize), TDurability::Unsynced);
  if (stored) {
    DropOldestCopies(Item->CacheID, Settings.KeepCopies - 1);
    if (ReplacedChanged) AppendHistory(Item->CacheID, Item->LastChanged, Item->DataSize);
  } else {
    // The cache file still holds the copy just kept, and the page's copies stay as they were.
    if (!kept.isEmpty()) QFile::remove(kept);
    NoteExitCode(TExitCode::CacheNotWritten);
    ReportMessage("File error. The disk may be full.");
  }
  Cache->UpdateCacheIndexItem(Item);
}
