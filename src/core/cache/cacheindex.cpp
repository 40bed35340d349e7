#include "cache/cacheindex.h"

#include <sys/stat.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <memory>
#include <stdexcept>

#include "app/datetime.h"
#include "app/messages.h"
#include "app/outcome.h"
#include "app/replacefile.h"
#include "app/settings.h"
#include "app/texthelpers.h"
#include "cache/cachefile.h"
#include "cache/indexread.h"
#include "model/kestitem.h"

TmyCache* Cache = nullptr;

namespace {

const QString LastIDKey = QStringLiteral("LastID");

QString KeyOf(const QString& Line) {
  const qsizetype eq = Line.indexOf(QLatin1Char('='));
  return eq < 0 ? Line : Line.left(eq);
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

QString IndexNotWritten(const QString& Reason) {
  return "The cache index could not be written: " + Reason + ". The old index is kept.";
}

// The journal's bytes; none with the system's reason when it is there and cannot be read.
std::optional<QByteArray> ReadJournal(QString& Why) {
  QFile file(CacheJournalFileName());
  if (!file.exists()) return QByteArray();
  QByteArray bytes;
  if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
  if (file.error() == QFileDevice::NoError) return bytes;
  Why = file.errorString();
  return std::nullopt;
}

// Whether the cache file holds the copy of that fingerprint; each file is read once however often the
// journal names it.
TCopyInPlace CopyCheck(std::shared_ptr<QHash<qint32, QByteArray>> Fingerprints) {
  return [Fingerprints](qint32 ID, QByteArrayView Fingerprint) {
    auto found = Fingerprints->find(ID);
    if (found == Fingerprints->end()) {
      QFile file(CacheFileName(ID));
      QByteArray print;
      if (file.open(QIODevice::ReadOnly)) print = CopyFingerprint(file.readAll());
      found = Fingerprints->insert(ID, print);
    }
    return *found == Fingerprint;
  };
}

}  // namespace

QString CacheIndexFileName() {
  return CacheDir + QStringLiteral("/index.txt");
}

void EnsureCacheIndex() {
  if (QFileInfo::exists(CacheIndexFileName())) return;
  if (!QFileInfo(CacheDir).isDir() && ::mkdir(QFile::encodeName(CacheDir).constData(), 0777) != 0)
    ReportMessage("The cache folder " + CacheDir + " could not be created: " + SystemReason(errno) + ".");
  if (const std::optional<QString> refused = ReplaceFileBytes(CacheIndexFileName(), "LastID=1000000\r\n")) {
    const QString text =
        "The cache index " + CacheIndexFileName() + " could not be created: " + *refused + ".";
    ReportMessage(text);
    throw std::runtime_error(text.toStdString());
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
  QString journalProblem;
  const std::optional<QByteArray> journal = ReadJournal(journalProblem);
  const TIndexRead read = ReadCacheIndex(bytes, journal.value_or(QByteArray()),
                                         CopyCheck(std::make_shared<QHash<qint32, QByteArray>>()));
  Index = read.Lines;
  for (qsizetype i = 0; i < Index.size(); ++i) {
    const QString key = KeyOf(Index[i]);
    // The first line of a key counts.
    if (const std::optional<qint32> id = IdOfKey(key)) {
      if (!IdLines.contains(*id)) IdLines.insert(*id, i);
    } else if (!KeyLines.contains(key.toUpper())) {
      KeyLines.insert(key.toUpper(), i);
    }
  }
  Rules.Load();

  const QString last = Value(LastIDKey);
  if (last.isEmpty()) {
    ReportMessage("ERROR - Last ID string not in cache index.");
    // Counting on from 1000000 would hand out ids whose cache files hold other pages.
    LastID = std::max(LastID, HighestKnownID());
  } else {
    bool ok = false;
    LastID = last.trimmed().toInt(&ok);
    if (!ok) throw unreadable("its LastID \"" + last + "\" is no number");
  }
  if (read.Damaged > 0)
    ReportMessage(QString::number(read.Damaged) +
                  " lines of the cache index could not be read fully; their pages keep their copies, but "
                  "their change dates are lost.");
  if (read.JournalDamaged > 0)
    ReportMessage(QString::number(read.JournalDamaged) + " lines of the cache index journal " +
                  CacheJournalFileName() + " could not be read; the index keeps the lines it had.");
  if (!journal) journalProblem = "it cannot be read: " + journalProblem;
  if (read.OtherIndex) journalProblem = QStringLiteral("it was written for another version of the index");
  StartJournal(bytes, journal.value_or(QByteArray()), read, journalProblem);
}

void TmyCache::StartJournal(const QByteArray& IndexOnDisk, const QByteArray& JournalOnDisk,
                            const TIndexRead& Read, const QString& Problem) {
  DiskFingerprint = IndexFingerprint(IndexOnDisk);
  if (!Problem.isEmpty()) {
    // Nothing in it is removed: it may hold changes that some other index still lacks.
    const QString aside = CacheJournalFileName() + QStringLiteral(".unapplied-") +
                          QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    const bool moved = ::rename(QFile::encodeName(CacheJournalFileName()).constData(),
                                QFile::encodeName(aside).constData()) == 0;
    ReportMessage("The cache index journal " + CacheJournalFileName() + " was not applied: " + Problem +
                  ". " + (moved ? "It is kept as " + aside + "." : QStringLiteral("It is left as it is.")));
    // Left where it is, it stays closed: no copy is stored without a journal to note it in.
    if (!moved) return;
  }
  if (Read.Applied == 0 && Read.Damaged == 0) {
    Journal.Restart(DiskFingerprint);
    return;
  }
  // Applied and mended lines are written at once; the journal then starts afresh.
  const std::optional<QString> refused = WriteBack();
  if (!refused) return;
  NoteExitCode(TExitCode::CacheNotWritten);
  WriteBackFailed = true;
  WriteBackTimer.start();
  ReportMessage(IndexNotWritten(*refused));
  // The index on disk still lacks what the journal holds, so the journal goes on.
  if (Read.Applied > 0)
    Journal.Continue(JournalOnDisk.lastIndexOf('\n') + 1);
  else
    Journal.Restart(DiskFingerprint);
}

TmyCache::~TmyCache() {
  if (const std::optional<QString> refused = WriteBack()) {
    NoteExitCode(TExitCode::CacheNotWritten);
    ReportMessage(IndexNotWritten(*refused));
  }
}

std::optional<QString> TmyCache::WriteBack() {
  SetValue(LastIDKey, QString::number(LastID));
  WriteBackTimer.stop();
  const QByteArray bytes = IndexBytes(Index);
  const QByteArray fingerprint = IndexFingerprint(bytes);
  // The file says this already (a run in which nothing changed): no synced write of it, and a journal
  // that holds lines (the file has them all) begins afresh. One that cannot leaves the write to say why.
  if (fingerprint == DiskFingerprint && (Journal.Fresh() || !Journal.Restart(fingerprint)))
    return std::nullopt;
  // A kill after the rename and before the restart still finds where the new index begins.
  Journal.Append(JournalAnchor(fingerprint));
  if (std::optional<QString> refused = ReplaceFileBytes(CacheIndexFileName(), bytes)) return refused;
  DiskFingerprint = fingerprint;
  Journal.Restart(fingerprint);
  return std::nullopt;
}

void TmyCache::Changed() {
  // Not restarted by later changes: a steady stream of them must not put the write off for ever.
  if (!WriteBackTimer.isActive()) WriteBackTimer.start();
}

void TmyCache::TimedWriteBack() {
  const std::optional<QString> refused = WriteBack();
  if (!refused) {
    WriteBackFailed = false;
    return;
  }
  NoteExitCode(TExitCode::CacheNotWritten);
  // Tried again after the same wait, until the disk has room; told once, not every few seconds.
  WriteBackTimer.start();
  if (std::exchange(WriteBackFailed, true)) return;
  ReportMessage(IndexNotWritten(*refused));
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
  const QString value = IdValue(ID);
  const qsizetype first = value.indexOf(QLatin1Char('|'));
  const qsizetype second = first < 0 ? -1 : value.indexOf(QLatin1Char('|'), first + 1);
  // A line cut before its path names none, so a document's item keeps its id and copies.
  if (second < 0) return {};
  const qsizetype third = value.indexOf(QLatin1Char('|'), second + 1);
  return third < 0 ? value.mid(second + 1) : value.sliced(second + 1, third - second - 1);
}

void TmyCache::GetCacheIndexItem(TmyOutlineItem* Item) const {
  if (Item->Path.isEmpty()) return;
  const QString value = IdValue(Item->CacheID);
  if (value.isEmpty()) return;
  // The load told of every line it could not read; the cache file's time stays the last retrieval's.
  const QStringList fields = value.split(QLatin1Char('|'));
  Item->LastChanged = TextToDateTime(fields[0]).value_or(Never);
  Item->LastSeen = fields.size() > 1 ? TextToDateTime(fields[1]).value_or(Never) : Never;
}

QString TmyCache::ItemLine(const TmyOutlineItem* Item) const {
  // Lines are kept whole: a cut could fall inside the path and lose the item's copy at the next start.
  const QString changed = DateTimeToText(Item->LastChanged);
  const QString seen = Item->LastSeen == Item->LastChanged ? changed : DateTimeToText(Item->LastSeen);
  const QString key = QString::number(Item->CacheID);
  QString line;
  line.reserve(key.size() + changed.size() + seen.size() + Item->Path.size() + Item->Title.size() + 4);
  line.append(key).append(QLatin1Char('=')).append(changed).append(QLatin1Char('|')).append(seen);
  line.append(QLatin1Char('|')).append(Item->Path).append(QLatin1Char('|')).append(Item->Title);
  return line;
}

void TmyCache::SetCacheIndexItem(const TmyOutlineItem* Item) {
  // An item without an id (the counter ran out) has no copy for a line to describe.
  if (Item->Path.isEmpty() || Item->CacheID <= 0) return;
  SetLine(LineFor(IdLines, Item->CacheID, Index.size()), ItemLine(Item));
}

void TmyCache::UpdateCacheIndexItem(TmyOutlineItem* Item) {
  if (Item->Path.isEmpty() || Item->CacheID <= 0) return;
  QString line = ItemLine(Item);
  // A journal that refuses leaves the line to the next write of the whole index.
  Journal.Append(JournalLine(line));
  SetLine(LineFor(IdLines, Item->CacheID, Index.size()), std::move(line));
}

void TmyCache::RefreshCacheIndexItem(TmyOutlineItem* Item) {
  if (Item->Path.isEmpty() || Item->CacheID <= 0) return;
  const auto found = IdLines.constFind(Item->CacheID);
  if (found == IdLines.cend() || Index[*found] != ItemLine(Item)) UpdateCacheIndexItem(Item);
}

std::optional<QString> TmyCache::JournalCopy(const TmyOutlineItem* Item, QByteArrayView Copy) {
  if (Item->Path.isEmpty() || Item->CacheID <= 0) return std::nullopt;
  std::optional<QString> refused =
      Journal.Append(::JournalCopy(Item->CacheID, CopyFingerprint(Copy), ItemLine(Item)));
  // A write of the whole index starts the journal afresh, when the disk lets it.
  if (refused) Changed();
  return refused;
}

void DrawCacheID(TmyOutlineItem* Item) {
  Item->CacheID = Cache->NewCacheID();
  if (!Item->IsFolder) return;
  Cache->ReturnCacheID(Item->CacheID);
  Item->CacheID = 0;
}
