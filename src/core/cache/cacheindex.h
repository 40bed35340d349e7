#pragma once
// The cache index: index.txt in the cache folder holds the id counter and one line per stored page.
// TmyCache loads it whole when the main window is created and writes it back when it is destroyed.
#include <QHash>
#include <QString>
#include <QStringList>

#include "cache/itemrules.h"

class TmyOutlineItem;

// Makes sure the cache folder and a first index file exist. Throws std::runtime_error when the new
// file cannot be written, which start-up reports.
void EnsureCacheIndex();
QString CacheIndexFileName();

class TmyCache {
 public:
  // Loads the index file; throws std::runtime_error when it is missing, unreadable or its "LastID"
  // is no number.
  TmyCache();
  // Writes the whole index back.
  ~TmyCache();
  TmyCache(const TmyCache&) = delete;
  TmyCache& operator=(const TmyCache&) = delete;

  qint32 NewCacheID();
  void ReturnCacheID();
  void RaiseLastID(qint32 ID);
  QString GetCacheIndexPath(qint32 ID) const;
  void GetCacheIndexItem(TmyOutlineItem* Item) const;
  void UpdateCacheIndexItem(TmyOutlineItem* Item);

  // The value of the first line whose key matches, ignoring case; empty when there is none.
  QString Value(const QString& Key) const;
  void SetValue(const QString& Key, const QString& Value);

  qint32 LastID = 1000000;
  QStringList Index;  // every line of the file, in its order
  TmyRules Rules;     // the items' own comparison rules, read with the index

 private:
  QHash<QString, qsizetype> KeyLines;  // upper-cased key -> first line with it
};

// The program-wide index, alive exactly as long as the main window.
extern TmyCache* Cache;

// A new item's id: a page item keeps the id it draws, a folder draws one and gives it back at once.
void DrawCacheID(TmyOutlineItem* Item);
