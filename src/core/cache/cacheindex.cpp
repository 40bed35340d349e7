#include "cache/cacheindex.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <limits>
#include <stdexcept>

#include "app/datetime.h"
#include "app/messages.h"
#include "app/outcome.h"
#include "app/replacefile.h"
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

// Keys compare ignoring case. An id written in decimal without leading zeros, the key of nearly every
// line, is looked up as a number, which costs a tenth of a look-up by text.
std::optional<qint32> IdOfKey(QStringView Key) {
  if (Key.isEmpty() || Key.size() > 10 || Key[0] == u'0') return std::nullopt;
  qint64 id = 0;
  for (const QChar c : Key) {
    if (c < u'0' || c > u'9') return std::nullopt;
    id = id * 10 + (c.unicode() - u'0');
  }
  if (id > std::numeric_limits<qint32>::max()) return std::nullopt;
  return static_cast<qint32>(id);
}

// The line of Key, or Index.size() for a line still to be added.
template <typename TKey>
qsizetype LineFor(QHash<TKey, qsizetype>& Lines, const TKey& Key, qsizetype Count) {
  auto found = Lines.find(Key);
  if (found == Lines.end()) found = Lines.insert(Key, Count);
  return *found;
}

QString ValueOf(const QString& Line) {
  const qsizetype eq = Line.indexOf(QLatin1Char('='));
  return eq < 0 ? QString() : Line.mid(eq + 1);
}

QByteArray IndexBytes(const QStringList& Lines) {
  QByteArray bytes;
  for (const QString& line : Lines) bytes += (line + QStringLiteral("\r\n")).toUtf8();
  return bytes;
}

}  // namespace

QString CacheIndexFileName() {
  return CacheDir + QStringLiteral("/index.txt");
}

void EnsureCacheIndex() {
  if (QFileInfo::exists(CacheIndexFileName())) return;
  if (!QFileInfo(CacheDir).isDir() && !QDir().mkdir(CacheDir))
    ReportMessage("ERROR while creating cache path.");
  if (const std::optional<QString> refused = ReplaceFileBytes(CacheIndexFileName(), "LastID=1000000\r\n")) {
    ReportMessage("Error  with file handle while trying to create a cache file.");
    throw std::runtime_error(
        ("The cache index " + CacheIndexFileName() + " cannot be created: " + *refused + ".").toStdString());
  }
}

TmyCache::TmyCache() {
  WriteBackTimer.setSingleShot(true);
  WriteBackTimer.setInterval(WriteBackDelay);
  QObject::connect(&WriteBackTimer, &QTimer::timeout, [this] { TimedWriteBack(); });

  const QString name = CacheIndexFileName();
  QFile file(name);
  // Told here, where the reason is known; start-up then ends without a second box.
  const auto unreadable = [&name](const QString& Why) {
    const QString text = "The cache index " + name + " cannot be read: " + Why + ".";
    ReportMessage(text);
    return std::runtime_error(text.toStdString());
  };
  if (QFileInfo(name).isDir()) throw unreadable(QStringLiteral("it is a folder"));
  if (!file.open(QIODevice::ReadOnly)) throw unreadable(file.errorString());
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) throw unreadable(file.errorString());
  for (QByteArray line : bytes.split('\n')) {
    if (line.endsWith('\r')) line.chop(1);
    Index << QString::fromUtf8(line);
  }
  if (!Index.isEmpty() && Index.last().isEmpty()) Index.removeLast();
  for (qsizetype i = 0; i < Index.size(); ++i) {
    const QString key = KeyOf(Index[i]);
    if (const std::optional<qint32> id = IdOfKey(key))
      IdLines.insert(*id, i);
    else
      KeyLines.insert(key.toUpper(), i);
  }
  Rules.Load();

  const QString last = Value(LastIDKey);
  if (last.isEmpty()) {
    ReportMessage("ERROR - Last ID string not in cache index.");
    // Counting on from 1000000 would hand out ids whose cache files hold other pages.
    LastID = std::max(LastID, HighestKnownID());
    return;
  }
  bool ok = false;
  LastID = last.trimmed().toInt(&ok);
  if (!ok) throw unreadable("its LastID \"" + last + "\" is no number");
}

TmyCache::~TmyCache() {
  if (WriteBack()) {
    NoteExitCode(TExitCode::CacheNotWritten);
    ReportMessage("Error in middle of destroying cache.");
  }
}

std::optional<QString> TmyCache::WriteBack() {
  SetValue(LastIDKey, QString::number(LastID));
  WriteBackTimer.stop();
  return ReplaceFileBytes(CacheIndexFileName(), IndexBytes(Index));
}

void TmyCache::Changed() {
  // Not restarted by later changes: a steady stream of them must not put the write off for ever.
  if (!WriteBackTimer.isActive()) WriteBackTimer.start();
}

void TmyCache::TimedWriteBack() {
  if (!WriteBack()) {
    WriteBackFailed = false;
    return;
  }
  NoteExitCode(TExitCode::CacheNotWritten);
  // Tried again after the same wait, until the disk has room; told once, not every few seconds.
  WriteBackTimer.start();
  if (std::exchange(WriteBackFailed, true)) return;
  ReportMessage("Error in middle of destroying cache.");
}

qint32 TmyCache::HighestKnownID() const {
  qint64 highest = 0;
  const auto note = [&highest](const QString& Number) {
    bool ok = false;
    const qint64 id = Number.toLongLong(&ok);
    if (ok && id > highest && id < std::numeric_limits<qint32>::max()) highest = id;
  };
  for (const QString& line : Index) note(KeyOf(line));
  for (const QString& name : QDir(CacheDir).entryList({QStringLiteral("*.cac")}, QDir::Files))
    note(name.chopped(4));
  return static_cast<qint32>(highest);
}

QString TmyCache::Value(const QString& Key) const {
  if (const std::optional<qint32> id = IdOfKey(Key)) return IdValue(*id);
  const auto found = KeyLines.constFind(Key.toUpper());
  return found == KeyLines.cend() ? QString() : ValueOf(Index[*found]);
}

QString TmyCache::IdValue(qint32 ID) const {
  const auto found = IdLines.constFind(ID);
  return found == IdLines.cend() ? QString() : ValueOf(Index[*found]);
}

void TmyCache::SetValue(const QString& Key, const QString& NewValue) {
  QString line;
  line.reserve(Key.size() + 1 + NewValue.size());
  line.append(Key).append(QLatin1Char('=')).append(NewValue);
  if (const std::optional<qint32> id = IdOfKey(Key))
    SetLine(LineFor(IdLines, *id, Index.size()), std::move(line));
  else
    SetLine(LineFor(KeyLines, Key.toUpper(), Index.size()), std::move(line));
}

void TmyCache::SetLine(qsizetype At, QString Line) {
  Changed();
  if (At == Index.size())
    Index << std::move(Line);
  else
    Index[At] = std::move(Line);
}

qint32 TmyCache::NewCacheID() {
  if (LastID == std::numeric_limits<qint32>::max()) {
    if (!std::exchange(ToldOutOfIDs, true))
      ReportMessage(
          "The cache has no IDs left, so new pages cannot be stored. Start a new cache folder "
          "to store them again.");
    return 0;
  }
  ++LastID;
  Changed();
  if (LastID > 8000000 && LastID % 20 == 0)
    ReportMessage("You are running out of cache IDs. You must upgrade to a newer version of this program.");
  return LastID;
}

void TmyCache::ReturnCacheID(qint32 ID) {
  if (ID != 0 && ID == LastID) --LastID;
}

void TmyCache::RaiseLastID(qint32 ID) {
  if (ID <= LastID) return;
  LastID = ID;
  Changed();
}

QString TmyCache::GetCacheIndexPath(qint32 ID) const {
  QString rest = IdValue(ID);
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
  const QString value = IdValue(Item->CacheID);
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
  const QString changed = DateTimeToText(Item->LastChanged);
  const QString seen = Item->LastSeen == Item->LastChanged ? changed : DateTimeToText(Item->LastSeen);
  const QString key = QString::number(Item->CacheID);
  QString line;
  line.reserve(key.size() + changed.size() + seen.size() + Item->Path.size() + Item->Title.size() + 4);
  line.append(key).append(QLatin1Char('=')).append(changed).append(QLatin1Char('|')).append(seen);
  line.append(QLatin1Char('|')).append(Item->Path).append(QLatin1Char('|')).append(Item->Title);
  SetLine(LineFor(IdLines, Item->CacheID, Index.size()), std::move(line));
}

void DrawCacheID(TmyOutlineItem* Item) {
  Item->CacheID = Cache->NewCacheID();
  if (!Item->IsFolder) return;
  Cache->ReturnCacheID(Item->CacheID);
  Item->CacheID = 0;
}
