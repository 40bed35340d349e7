#pragma once
// The cache index: index.txt in the cache folder holds the id counter and one line per stored page.
// TmyCache loads it whole when the main window is created and writes it back when it is destroyed, and
// also a few seconds after each change. In between, every change of an item line goes to the journal
// beside it at once (cache/indexread.h), which the next start applies, so a kill loses none of them.
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <optional>

#include "cache/cachejournal.h"
#include "cache/indexread.h"
#include "cache/itemrules.h"

class TmyOutlineItem;

// Makes sure the cache folder and a first index file exist. Throws std::runtime_error when the new
// file cannot be written, which start-up reports.
void EnsureCacheIndex();
QString CacheIndexFileName();

class TmyCache {
 public:
  // Writes after a change wait this long, so a burst of changes costs one write.
  static constexpr int WriteBackDelay = 3000;  // milliseconds

  // Loads the index file and applies its journal. When the file is missing, unreadable or its "LastID"
  // is no number, tells the user which and why, then throws std::runtime_error. Lines whose dates cannot
  // be read are read as far as they go and told once.
  TmyCache();
  // Writes the whole index back.
  ~TmyCache();
  TmyCache(const TmyCache&) = delete;
  TmyCache& operator=(const TmyCache&) = delete;

  // The next id; 0 once the counter has reached the 32-bit limit, which is told once: ids name cache
  // files, so one never wraps round to a negative or used number.
  qint32 NewCacheID();
  // Takes ID back when it is the last one handed out.
  void ReturnCacheID(qint32 ID);
  void RaiseLastID(qint32 ID);
  // The path of ID's line; empty when there is none or it names no path (fewer than three fields).
  QString GetCacheIndexPath(qint32 ID) const;
  // The item's change dates from its line; a date that cannot be read is Never.
  void GetCacheIndexItem(TmyOutlineItem* Item) const;
  bool HasCacheIndexItem(qint32 ID) const { return IdLines.contains(ID); }
  // Sets the item's line and appends it to the journal.
  void UpdateCacheIndexItem(TmyOutlineItem* Item);
  // The same, unless the line already says what the item would write.
  void RefreshCacheIndexItem(TmyOutlineItem* Item);
  // For a new cache file of the item holding Copy, before it is renamed into place: appends the item's
  // line, which counts only once the file holds Copy. The journal's reason when it refuses; the line in
  // memory changes with SetCacheIndexItem once the file is in place.
  std::optional<QString> JournalCopy(const TmyOutlineItem* Item, QByteArrayView Copy);
  void SetCacheIndexItem(const TmyOutlineItem* Item);

  // The value of the first line whose key matches, ignoring case; empty when there is none.
  QString Value(const QString& Key) const;
  void SetValue(const QString& Key, const QString& Value);

  // Writes the whole index now; returns the system's reason when it could not, keeping the old file.
  std::optional<QString> WriteBack();
  // Whether a change waits for its write, and the write the timer runs when that falls due: a failure
  // is told once until a write succeeds again, and tried again after the same wait.
  bool WriteBackPending() const { return WriteBackTimer.isActive(); }
  int WriteBackWait() const { return WriteBackTimer.interval(); }
  void TimedWriteBack();

  qint32 LastID = 1000000;
  QStringList Index;  // every line of the file, in its order
  TmyRules Rules;     // the items' own comparison rules, read with the index
  // A cache file that could not be written is told once, until one is written again.
  bool ToldCopyFailure = false;

 private:
  void Changed();
  // After the load: a journal that extends another index is set aside, one that was applied is emptied
  // by writing the index, and appends go on.
  void StartJournal(const QByteArray& IndexOnDisk, const QByteArray& JournalOnDisk, const TIndexRead& Read,
                    const QString& Problem);
  QString ItemLine(const TmyOutlineItem* Item) const;
  QString IdValue(qint32 ID) const;
  // Puts Line at index line At, or after the last line when At is the count of lines.
  void SetLine(qsizetype At, QString Line);
  // Where the counter went missing: above every id of the index and of the cache files.
  qint32 HighestKnownID() const;

  QHash<qint32, qsizetype> IdLines;    // id key -> its line
  QHash<QString, qsizetype> KeyLines;  // any other key, upper-cased -> its line
  TCacheJournal Journal;
  QByteArray DiskFingerprint;  // of index.txt as it was read or last written
  QTimer WriteBackTimer;
  bool WriteBackFailed = false;  // told once until a write succeeds again
  bool ToldOutOfIDs = false;
};

// The program-wide index, alive exactly as long as the main window.
extern TmyCache* Cache;

// A new item's id: a page item keeps the id it draws, a folder draws one and gives it back at once.
void DrawCacheID(TmyOutlineItem* Item);
