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
// Writes the form over the earlier one in place, not synced: no file is made, removed, renamed over or cut
// to nothing, since on ext4 a rename over a file or a cut to nothing writes it out at once, and without
// a journal every file made scans past each one removed in the last minutes. A kill halfway leaves a
// file whose length or checksum no longer holds, which is read as no form. One that cannot be written
// whole is removed.
void WriteTextFormFile(qint32 CacheID, const QByteArray& Bytes);
void DropTextFormFile(qint32 CacheID);
