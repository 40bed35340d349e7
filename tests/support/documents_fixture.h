#pragma once
// What the document and bookmark tests share: parts that keep every status text, an outline
// builder, a one-line-per-item picture of an outline, and a device that fills up.
#include <QIODevice>
#include <QStringList>

#include "testsupport.h"

class TStatusTextOwner : public TFakeOwner {
 public:
  TStatusTextOwner() {
    QObject::connect(&Status, &TOutlineStatus::StatusTextChanged,
                     [this] { StatusTexts << Status.StatusText(); });
  }
  QStringList StatusTexts;
};

// Appends a folder or a page item at Level and returns it.
TmyOutlineItem& AddFolder(TOutlineOwner& Owner, int Level, const QString& Title, bool Expanded = false);
TmyOutlineItem& AddPage(TOutlineOwner& Owner, int Level, const QString& Title, const QString& Path);

// Stores a small copy of Path under ID in the cache, as an earlier run would have; returns its size.
qint32 StoreCachedCopy(qint32 ID, const QString& Path);

// One line per outline line with everything a document keeps of it.
QStringList Describe(const TOutlineOwner& Owner);

// Takes Limit bytes, then refuses every write as a full disk does.
class TFillingDevice : public QIODevice {
 public:
  explicit TFillingDevice(qint64 Limit);
  QByteArray Written;

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* Data, qint64 Size) override;

 private:
  qint64 Limit;
};
