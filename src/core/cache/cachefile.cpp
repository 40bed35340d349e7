#include "cache/cachefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <utility>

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

void ReportUnreadable(const QString& Name, const QString& Why) {
  ReportMessage("The stored copy " + Name + " cannot be read: " + Why + ".");
}

// Why a file found by stat is no copy the program would have written.
QString NoCopyReason(const struct stat& Info) {
  if (S_ISDIR(Info.st_mode)) return QStringLiteral("it is a folder");
  if (!S_ISREG(Info.st_mode)) return QStringLiteral("it is no regular file");
  return "it is larger than the largest page taken (" + QString::number(LargestCacheFile()) + " bytes)";
}

// Reads the whole file through one descriptor; false with the reason when it cannot be opened or read,
// or is no regular file of at most LargestCacheFile() bytes. Missing is set when there is no such file.
bool ReadCacheBytes(const QString& Name, QByteArray& Bytes, struct stat& Info, bool& Missing, QString& Why) {
  const int fd = ::open(QFile::encodeName(Name).constData(), O_RDONLY | O_CLOEXEC);
  Missing = fd < 0 && errno == ENOENT;
  if (fd < 0) {
    Why = SystemReason(errno);
    return false;
  }
  bool read = ::fstat(fd, &Info) == 0;
  if (!read) Why = SystemReason(errno);
  if (read && (!S_ISREG(Info.st_mode) || Info.st_size > LargestCacheFile())) {
    Why = NoCopyReason(Info);
    read = false;
  }
  if (read) {
    Bytes.resize(static_cast<qsizetype>(Info.st_size));
    qsizetype done = 0;
    while (read && done < Bytes.size()) {
      const ssize_t got = ::read(fd, Bytes.data() + done, static_cast<size_t>(Bytes.size() - done));
      if (got < 0 && errno == EINTR) continue;
      read = got > 0;
      if (got < 0) Why = SystemReason(errno);
      if (got == 0) Why = QStringLiteral("it was cut short while it was read");
      if (read) done += got;
    }
  }
  ::close(fd);
  return read;
}

// The file's time as the wall clock of this machine shows it, the inverse of FileTime.
timespec WallClockTime(TDateTime Value) {
  const QDateTime wall = DateTimeToQDateTime(Value);
  const qint64 msecs = QDateTime(wall.date(), wall.time(), Qt::LocalTime).toMSecsSinceEpoch();
  return timespec{static_cast<time_t>(msecs / 1000), static_cast<long>(msecs % 1000) * 1000000};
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
      ReportUnreadable(name, SystemReason(errno));
      Item->DataSize = 0;
    }
    return;
  }
  // A file that cannot be read is found out when it is loaded, which reports it in these words.
  if (!S_ISREG(info.st_mode) || info.st_size > LargestCacheFile()) {
    ReportUnreadable(name, NoCopyReason(info));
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
  QByteArray bytes;
  struct stat info {};
  bool missing = false;
  QString why;
  if (!ReadCacheBytes(name, bytes, info, missing, why)) {
    if (missing) return;
    ReportUnreadable(name, why);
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

std::optional<QString> WriteCacheFile(TmyOutlineItem* Item, std::optional<TDateTime> ReplacedChanged) {
  if (Item->CacheID == 0 || Item->Data.isEmpty() || Item->DataSize <= 0) return std::nullopt;
  const QString name = CacheFileName(Item);
  const QString kept = ReplacedChanged && Settings.KeepCopies > 1
                           ? KeepCurrentCopy(Item->CacheID, *ReplacedChanged)
                           : QString();
  const QByteArray copy = Item->Data.left(Item->DataSize);
  // Noted before the rename: a kill after it never leaves a new copy under the old change date.
  const std::optional<QString> refused = copy.size() < Item->DataSize
                                             ? QStringLiteral("the copy in memory is shorter than its size")
                                             : ReplaceFileBytes(name, copy, TDurability::Unsynced, [&] {
                                                 return Cache ? Cache->JournalCopy(Item, copy) : std::nullopt;
                                               });
  if (!refused) {
    if (Cache) {
      Cache->SetCacheIndexItem(Item);
      Cache->ToldCopyFailure = false;
    }
    DropOldestCopies(Item->CacheID, Settings.KeepCopies - 1);
    if (ReplacedChanged) AppendHistory(Item->CacheID, Item->LastChanged, Item->DataSize);
    return std::nullopt;
  }
  // The cache file still holds the copy just kept, and the page's copies stay as they were.
  if (!kept.isEmpty()) QFile::remove(kept);
  NoteExitCode(TExitCode::CacheNotWritten);
  if (Cache && !std::exchange(Cache->ToldCopyFailure, true))
    ReportMessage("The copy of " + Item->Path + " could not be written to " + name + ": " + *refused + ".");
  return refused;
}

void NoteRetrievalInCache(TmyOutlineItem* Item, bool Stamp) {
  // A page that has never had a copy stored has no line to restore.
  if (Item->CacheID == 0 || Item->DataSize <= 0) return;
  // The copy is on disk but its line was lost or read only in part (a damaged index, an older program
  // killed before it wrote the index): without it the item's dates would be lost at every start.
  if (Cache) Cache->RefreshCacheIndexItem(Item);
  if (!Stamp) return;
  const timespec times[2] = {{0, UTIME_OMIT}, WallClockTime(Item->LastRetrieved)};
  ::utimensat(AT_FDCWD, QFile::encodeName(CacheFileName(Item)).constData(), times, 0);
}
