#include "cache/cacheindex.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <stdexcept>

#include "app/datetime.h"
#include "app/messages.h"
#include "app/settings.h"
#include "app/texthelpers.h"
#include "model/kestitem.h"

TmyCache* Cache = nullptr;

namespace {

const QString LastIDKey = QStringLiteral("LastID");

QString KeyOf(const QString& Line) {
  const qsizetype eq = Line.indexOf(QLatin1Char('='));
  return eq < 0 ? Line : Line.left(eq);
}

QString ValueOf(const QString& Line) {
  const qsizetype eq = Line.indexOf(QLatin1Char('='));
  return eq < 0 ? QString() : Line.mid(eq + 1);
}

}  // namespace

QString CacheIndexFileName() {
  return CacheDir + QStringLiteral("/index.txt");
}

void EnsureCacheIndex() {
  if (QFileInfo::exists(CacheIndexFileName())) return;
  if (!QFileInfo(CacheDir).isDir() && !QDir().mkdir(CacheDir))
    ReportMessage("ERROR while creating cache path.");
  QSaveFile file(CacheIndexFileName());
  if (!file.open(QIODevice::WriteOnly)) {
    ReportMessage("Error  with file handle while trying to create a cache file.");
    throw std::runtime_error("cache index cannot be created");
  }
  file.write("LastID=1000000\r\n");
  if (!file.commit()) throw std::runtime_error("cache index cannot be written");
}

TmyCache::TmyCache() {
  QFile file(CacheIndexFileName());
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cache index cannot be read");
  const QByteArray bytes = file.readAll();
  for (QByteArray line : bytes.split('\n')) {
    if (line.endsWith('\r')) line.chop(1);
    Index << QString::fromUtf8(line);
  }
  if (!Index.isEmpty() && Index.last().isEmpty()) Index.removeLast();
  for (qsizetype i = 0; i < Index.size(); ++i) KeyLines.insert(KeyOf(Index[i]).toUpper(), i);
  Rules.Load();

  const QString last = Value(LastIDKey);
  if (last.isEmpty()) {
    ReportMessage("ERROR - Last ID string not in cache index.");
    return;
  }
  bool ok = false;
  LastID = last.trimmed().toInt(&ok);
  if (!ok) throw std::runtime_error("LastID in the cache index is no number");
}

TmyCache::~TmyCache() {
  SetValue(LastIDKey, QString::number(LastID));
  QSaveFile file(CacheIndexFileName());
  bool written = file.open(QIODevice::WriteOnly);
  for (qsizetype i = 0; written && i < Index.size(); ++i)
    written = file.write((Index[i] + "\r\n").toUtf8()) >= 0;
  if (!written || !file.commit()) ReportMessage("Error in middle of destroying cache.");
}

QString TmyCache::Value(const QString& Key) const {
  const auto found = KeyLines.constFind(Key.toUpper());
  return found == KeyLines.cend() ? QString() : ValueOf(Index[*found]);
}

void TmyCache::SetValue(const QString& Key, const QString& NewValue) {
  const QString line = Key + QLatin1Char('=') + NewValue;
  const auto found = KeyLines.constFind(Key.toUpper());
  if (found != KeyLines.cend()) {
    Index[*found] = line;
    return;
  }
  KeyLines.insert(Key.toUpper(), Index.size());
  Index << line;
}

qint32 TmyCache::NewCacheID() {
  ++LastID;
  if (LastID > 8000000 && LastID % 20 == 0)
    ReportMessage("You are running out of cache IDs. You must upgrade to a newer version of this program.");
  return LastID;
}

void TmyCache::ReturnCacheID() {
  --LastID;
}

void TmyCache::RaiseLastID(qint32 ID) {
  if (ID > LastID) LastID = ID;
}

QString TmyCache::GetCacheIndexPath(qint32 ID) const {
  QString rest = Value(QString::number(ID));
  for (int skip = 0; skip < 2; ++skip) {
    const qsizetype bar = rest.indexOf(QLatin1Char('|'));
    if (bar < 0) break;
    rest = rest.mid(bar + 1);
  }
  const qsizetype bar = rest.indexOf(QLatin1Char('|'));
  return bar < 0 ? rest : rest.left(bar);
}

void TmyCache::GetCacheIndexItem(TmyOutlineItem* Item) const {
  if (Item->Path.isEmpty()) return;
  const QString value = Value(QString::number(Item->CacheID));
  if (value.isEmpty()) return;
  const QStringList fields = value.split(QLatin1Char('|'));
  const std::optional<TDateTime> changed = TextToDateTime(fields[0]);
  if (!changed) {
    ReportMessage("Error in GetCacheIndexItem");
    return;
  }
  Item->LastChanged = *changed;
  const std::optional<TDateTime> seen = fields.size() > 1 ? TextToDateTime(fields[1]) : std::nullopt;
  if (!seen) {
    ReportMessage("Error in GetCacheIndexItem");
    return;
  }
  Item->LastSeen = *seen;
  Item->LastRetrieved = Item->LastChanged;
}

void TmyCache::UpdateCacheIndexItem(TmyOutlineItem* Item) {
  if (Item->Path.isEmpty()) return;
  // Lines are kept whole: a cut could fall inside the path and lose the item's copy at the next start.
  SetValue(QString::number(Item->CacheID), DateTimeToText(Item->LastChanged) + QLatin1Char('|') +
                                               DateTimeToText(Item->LastSeen) + QLatin1Char('|') +
                                               Item->Path + QLatin1Char('|') + Item->Title);
}

void DrawCacheID(TmyOutlineItem* Item) {
  Item->CacheID = Cache->NewCacheID();
  if (!Item->IsFolder) return;
  Cache->ReturnCacheID();
  Item->CacheID = 0;
}
