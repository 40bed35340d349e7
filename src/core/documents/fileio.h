#pragma once
// What the document and bookmark files share on the way from the disk: the whole file and the text of
// the bytes it holds. They are written through app/replacefile.h.
#include <QByteArray>
#include <QString>
#include <optional>

#include "app/texthelpers.h"

// The whole file; none, with the system's reason in Why when asked for, when it cannot be opened or
// read to its end.
std::optional<QByteArray> ReadWholeFile(const QString& FileName, QString* Why = nullptr);

// Files are written in UTF-8; bytes that are not UTF-8 come from older files and are read as Latin-1.
QString TextFromBytes(const QByteArray& Bytes);
// At most MaxBytes bytes of UTF-8, cut before a character rather than through it.
QByteArray ShortStringBytes(const QString& Text, qsizetype MaxBytes = ShortStringMax);
