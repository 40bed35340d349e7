#pragma once
// The cache index as it stands on disk: index.txt, each line read as far as it goes, and then its journal,
// the item lines changed since index.txt was written, in the order they were changed. Bytes in, the lines
// of the index out, so that a damaged or hostile file is read without any set-up.
//
// The journal, "index.journal": its first line, "Extends=<fingerprint>", names the index.txt it extends;
// every change of an item line is appended as the line's new text. A line that describes a new cache file
// follows "Copy=<id> <fingerprint of the copy>", appended before that file is renamed into place; it
// counts only when the cache file holds that copy, so a kill between the two keeps the old date with the
// old copy. Before index.txt is replaced, "Extends=" with the new index's fingerprint is appended, so a
// kill before the journal is started afresh still finds where the new index begins.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <optional>

// Whether the cache file of ID holds the copy of that fingerprint.
using TCopyInPlace = std::function<bool(qint32 ID, QByteArrayView Fingerprint)>;

struct TIndexRead {
  QStringList Lines;  // the counter and the item lines, in the order of the file, the journal applied
  // Item lines whose dates could not be read (they read as Never, the path and title kept when there
  // were any), and lines whose id could not be read, which are dropped.
  int Damaged = 0;
  int Applied = 0;          // journal lines applied
  int JournalDamaged = 0;   // journal lines that could not be read, past the one it was cut in
  bool OtherIndex = false;  // the journal extends another index.txt; none of it was applied
};

TIndexRead ReadCacheIndex(QByteArrayView Index, QByteArrayView Journal, const TCopyInPlace& CopyInPlace);

// An id key: decimal, no sign, no leading zeros, within 32 bits.
std::optional<qint32> IdOfKey(QStringView Key);

QByteArray IndexBytes(const QStringList& Lines);
QByteArray IndexFingerprint(QByteArrayView IndexBytes);
QByteArray CopyFingerprint(QByteArrayView Copy);

QByteArray JournalAnchor(QByteArrayView IndexFingerprint);
QByteArray JournalLine(const QString& Line);
QByteArray JournalCopy(qint32 ID, QByteArrayView CopyFingerprint, const QString& Line);
