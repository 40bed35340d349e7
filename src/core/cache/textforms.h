#pragma once
// The text form of a page's current copy, "<CacheID>.form" beside its cache file: what the text-mode
// comparison read from the copy, so that the next run compares a new copy with it instead of parsing the
// old copy again. Its bytes are the comparison's own; here they are only kept. A form is a shortcut, never
// the only record of anything: a form that is missing, damaged or stale costs a parse of the copy.
#include <QByteArray>
#include <QString>

QString TextFormFileName(qint32 CacheID);
// The form's bytes; empty when there is none, or it cannot be read whole, or it is larger than any form
// of a copy the cache holds.
QByteArray ReadTextFormFile(qint32 CacheID);
// The earlier form goes first and the new one takes the name then free, written once and not synced: no
// file is renamed over or cut short, which some file systems would write out at once. One that cannot be
// written whole is removed.
void WriteTextFormFile(qint32 CacheID, const QByteArray& Bytes);
void DropTextFormFile(qint32 CacheID);
