#pragma once
// What the document and bookmark files share on the way to and from the disk: replacing a file only
// once its new version is complete, checked writes, and the text of the bytes they hold.
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <functional>
#include <optional>
#include <stdexcept>

#include "app/texthelpers.h"

// A device or file that refused to take what was written; what() is the system's reason.
class TWriteFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes all of Bytes or throws TWriteFailure.
void WriteBytes(QIODevice& Device, const QByteArray& Bytes);

// Runs Write on a temporary file beside FileName and renames it over FileName only when everything was
// written, so a failure half-way keeps the old file as it was. Returns the system's reason when the
// temporary file cannot be made, written (Write throwing TWriteFailure) or renamed; whatever else Write
// throws passes on and leaves FileName untouched too.
std::optional<QString> ReplaceFile(const QString& FileName, const std::function<void(QIODevice&)>& Write);

// The whole file; none when it cannot be opened or read to its end.
std::optional<QByteArray> ReadWholeFile(const QString& FileName);

// Files are written in UTF-8; bytes that are not UTF-8 come from older files and are read as Latin-1.
QString TextFromBytes(const QByteArray& Bytes);
// At most MaxBytes bytes of UTF-8, cut before a character rather than through it.
QByteArray ShortStringBytes(const QString& Text, qsizetype MaxBytes = ShortStringMax);
