#pragma once
// The document and bookmark files as the window's commands and the startup file open and save them:
// the file, the codec, the cache ids of what was read, and what the user sees of it (messages, the
// notice about another installation, progress and status texts). Setting the window's file name stays
// with the callers.
#include <QByteArrayView>
#include <QString>

class TOutlineOwner;

// Appends the document's items to Form's outline. Reports its own errors; a damaged document keeps the
// items placed before the damage. True when the whole file was read.
bool ReadDocument(TOutlineOwner* Form, const QString& FileName);
// The same on a document's bytes.
bool ReadDocumentFrom(TOutlineOwner& Form, QByteArrayView Bytes);
// Writes Form's outline to FileName, replacing the file only once the new one is complete. Reports its
// own errors; true when the whole file was written. Nothing happens without a Form.
bool WriteDocument(TOutlineOwner* Form, const QString& FileName);

// Appends the file's entries below the lines already in Form's outline and marks the document modified.
// False when there is no Form or the file cannot be opened or read; that failure shows no message.
bool ImportBookmarks(TOutlineOwner* Form, const QString& FileName);
// Writes Form's whole outline to FileName, replacing the file only once the new one is complete. Reports
// its own errors; true when the whole file was written.
bool ExportBookmarks(TOutlineOwner* Form, const QString& FileName);
