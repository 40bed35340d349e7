#pragma once
// The document and bookmark files as the window's commands and the startup file open and save them:
// the file, the codec, the cache ids of what was read, and what the user sees of it (messages, the
// notice about another installation, progress and status texts). Setting the document's file name stays
// with the callers.
#include <QByteArrayView>
#include <QString>

class TOutlineDocument;

// Appends the file's items to the document's outline. Reports its own errors; a damaged file keeps the
// items placed before the damage. True when the whole file was read.
bool ReadDocument(TOutlineDocument* Document, const QString& FileName);
// The same on a document's bytes.
bool ReadDocumentFrom(TOutlineDocument& Document, QByteArrayView Bytes);
// Writes the document's outline to FileName, replacing the file only once the new one is complete.
// Reports its own errors; true when the whole file was written. Nothing happens without a document.
bool WriteDocument(TOutlineDocument* Document, const QString& FileName);

// Appends the file's entries below the lines already in the document's outline and marks it modified.
// False when there is no document or the file cannot be opened or read; that failure shows no message.
bool ImportBookmarks(TOutlineDocument* Document, const QString& FileName);
// Writes the document's whole outline to FileName, replacing the file only once the new one is complete.
// Reports its own errors; true when the whole file was written.
bool ExportBookmarks(TOutlineDocument* Document, const QString& FileName);
