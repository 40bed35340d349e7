#pragma once
// The program's own document file (".PMO"): the outline with every item's title, path, comment,
// credentials, retrieval settings, ignore-time flag and cache id, tied to this installation's cache by
// its stamp. A little-endian stream: an 18-byte header, then tagged records per item in outline order.
#include <QByteArrayView>
#include <QIODevice>
#include <QString>

#include "documents/outlineload.h"

class TItemOwner;
class TOutlineTree;

// Whose cache the stored ids of a document belong to, as its stamp tells.
enum class TDocumentOrigin {
  Unknown,  // the document ends before its stamp
  ThisInstallation,
  OtherInstallation,
};

struct TDocumentRead {
  bool Success = false;
  QString Reason;  // when the read failed: the message that says so
  TDocumentOrigin Origin = TDocumentOrigin::Unknown;
  bool Stopped = false;  // the progress asked to stop; Reason is empty
};

// Appends the document's items to Outline, made with Owner as their owner (none when it is null); each
// item's CacheID is the id the file stored with it (see documents/cacheids.h). A damaged document keeps
// the items placed before the damage. Progress counts the items placed.
TDocumentRead ReadDocumentInto(QByteArrayView Bytes, TOutlineTree& Outline, TItemOwner* Owner,
                               const TProgress& Progress = {});
// Writes the whole outline as a document of this installation. Throws TWriteFailure (app/replacefile.h)
// when the device refuses a byte. Progress counts the items written.
void WriteDocumentTo(const TOutlineTree& Outline, QIODevice& Device, const TProgress& Progress = {});
