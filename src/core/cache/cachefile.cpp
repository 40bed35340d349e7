#include "cache/cachefile.h"

#include <QFile>
#include <QFileInfo>

#include "app/datetime.h"
#include "app/messages.h"
#include "app/outcome.h"
#include "app/replacefile.h"
#include "app/settings.h"
#include "cache/cacheindex.h"
#include "model/kestitem.h"

namespace {

// The program never writes a larger copy; one placed there by other means is refused, not read.
constexpr qint64 LargestCacheFile = 50000;

TDateTime FileTime(const QFileInfo& Info) {
  return QDateTimeToDateTime(Info.lastModified());
}

}  // namespace

QString CacheFileName(const TmyOutlineItem* Item) {
  return CacheDir + QLatin1Char('/') + QString::number(Item->CacheID) + QStringLiteral(".cac");
}

void TestForExistingCache(TmyOutlineItem* Item) {
  if (Item->CacheID == 0) return;
  const QString name = CacheFileName(Item);
  const QFileInfo info(name);
  if (!info.exists()) return;
  QFile file(name);
  if (!info.isFile() || !file.open(QIODevice::ReadOnly) || info.size() > LargestCacheFile) {
    ReportMessage("Error - TestForExistingCache routine failed on " + name + ".");
    Item->DataSize = 0;
    return;
  }
  Item->DataSize = static_cast<qint32>(info.size());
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
  const QFileInfo info(name);
  if (!info.exists()) return;
  QFile file(name);
  QByteArray bytes;
  const bool read = info.isFile() && info.size() <= LargestCacheFile && file.open(QIODevice::ReadOnly) &&
                    (bytes = file.read(LargestCacheFile + 1)).size() == info.size();
  if (!read) {
    ReportMessage("Error trying to open a cache file. It may have been opened from another application.");
    Item->Data.clear();
    Item->DataSize = 0;
    return;
  }
  Item->Data = bytes;
  Item->DataSize = static_cast<qint32>(bytes.size());
  Item->LastRetrieved = FileTime(info);
  Cache->GetCacheIndexItem(Item);
  Item->CacheLoaded = true;
}

void WriteCacheFile(TmyOutlineItem* Item) {
  if (Item->CacheID == 0 || Item->Data.isEmpty() || Item->DataSize <= 0) return;
  const bool stored =
      Item->Data.size() >= Item->DataSize &&
      !ReplaceFileBytes(CacheFileName(Item), Item->Data.left(Item->DataSize), TDurability::Unsynced);
  if (!stored) {
    NoteExitCode(TExitCode::CacheNotWritten);
    ReportMessage("File error. The disk may be full.");
  }
  Cache->UpdateCacheIndexItem(Item);
}
