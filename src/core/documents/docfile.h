#pragma once
// The program's own document file (".PMO"): the outline with every item's title, path, comment,
// credentials, retrieval settings, ignore-time flag and cache id, tied to this installation's cache by
// its stamp. A little-endian stream: an 18-byte header, then tagged records per item in outline order.
#include <QByteArrayView>
#include <QIODevice>
#include <QString>

class TOutlineOwner;

// Writes Form's outline to FileName, replacing the file only once the new one is complete. Reports its
// own errors; true when the whole file was written. Nothing happens without a Form.
bool WriteDocument(TOutlineOwner* Form, const QString& FileName);
// Appends the document's items to Form's outline. Reports its own errors; a damaged document keeps the
// items placed before the damage. True when the whole file was read.
bool ReadDocument(TOutlineOwner* Form, const QString& FileName);

// The writer on an open device, with the progress shown in Form's status panel. Throws TWriteFailure
// (documents/fileio.h) when the device refuses a byte.
void WriteDocumentTo(TOutlineOwner& Form, QIODevice& Device);
// The reader on a document's bytes, with every message and status text of ReadDocument.
bool ReadDocumentFrom(TOutlineOwner& Form, QByteArrayView Bytes);
