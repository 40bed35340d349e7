/*
 * Writes an outline as a header, a group of records for each item in outline order, and an end
 * record. Each group is built in memory and handed to the device in one piece. A failed write is
 * not caught here, so it reaches the caller with the earlier pieces already written.
 */
#include <QtEndian>

#include "app/replacefile.h"
#include "app/settings.h"
#include "app/texthelpers.h"
#include "documents/docfile.h"
#include "documents/docformat.h"
#include "documents/fileio.h"
#include "outline/outlinetree.h"

namespace {

// Base64 turns 3 bytes into 4 characters, so this much text still fits a short string once encoded.
constexpr qsizetype LargestCredentialsText = ShortStringMax / 4 * 3;

void PutByte(QByteArray& Out, quint8 Value) {
  Out.append(static_cast<char>(Value));
}

void PutWord(QByteArray& Out, quint16 Value) {
  char bytes[2];
  qToLittleEndian(Value, bytes);
  Out.append(bytes, 2);
}

void PutLong(QByteArray& Out, qint32 Value) {
  char bytes[4];
  qToLittleEndian(Value, bytes);
  Out.append(bytes, 4);
}

void PutRecordHeader(QByteArray& Out, TDocumentTag Tag, quint16 Length) {
  PutWord(Out, Tag);
  PutWord(Out, Length);
}

void PutShortStringRecord(QByteArray& Out, TDocumentTag Tag, const QByteArray& Bytes) {
  // The record's length counts the length byte too: a 5-byte title gives 6 here and 5 in the byte
  // that follows.
  PutRecordHeader(Out, Tag, static_cast<quint16>(Bytes.size() + 1));
  PutByte(Out, static_cast<quint8>(Bytes.size()));
  Out.append(Bytes);
}

QByteArray Header() {
  QByteArray out(DocumentSignature);
  PutWord(out, DocumentVersion);
  PutByte(out, 0);
  const QByteArray stamp = StampID.toLatin1().left(StampLength);
  PutByte(out, static_cast<quint8>(stamp.size()));
  // The stamp field has a fixed width: a stamp of 5 characters is followed by 3 zero bytes, and
  // the length byte before it tells the reader to compare only the 5.
  out.append(stamp.leftJustified(StampLength, '\0'));
  PutLong(out, 0);
  return out;
}

QByteArray ItemRecords(const TmyOutlineItem& Item, int Level, bool Expanded) {
  QByteArray out;
  // The begin record comes first and the end record last, since the reader fills the item begun
  // and places it at its end.
  PutRecordHeader(out, Item.IsFolder ? FolderBeginsTag : PageBeginsTag, 2);
  PutWord(out, static_cast<quint16>(Level));
  if (Item.IsFolder) PutByte(out, Expanded ? 1 : 0);
  if (!Item.Title.isEmpty()) PutShortStringRecord(out, TitleTag, ShortStringBytes(Item.Title));
  if (!Item.Path.isEmpty()) PutShortStringRecord(out, PathTag, ShortStringBytes(Item.Path));
  if (!Item.Comment.isEmpty()) PutShortStringRecord(out, CommentTag, ShortStringBytes(Item.Comment));
  PutRecordHeader(out, CacheIDTag, 4);
  PutLong(out, Item.IsFolder ? 0 : Item.CacheID);
  if (Item.Access) {
    const QString credentials = Item.Access->UserName + QLatin1Char(':') + Item.Access->Password;
    // The text is cut before it is encoded, so the Base64 form stays whole and can be decoded.
    PutShortStringRecord(out, CredentialsTag,
                         Base64Encode(ShortStringBytes(credentials, LargestCredentialsText)));
  }
  if (Item.IgnoreTimeText == 1) PutRecordHeader(out, IgnoreTimeTextTag, 0);
  PutRecordHeader(out, RetrievalSettingsTag, 4);
  PutByte(out, Item.RetrieveMode);
  PutByte(out, Item.RetrieveScale);
  PutWord(out, static_cast<quint16>(Item.RetrieveCount));
  PutRecordHeader(out, Item.IsFolder ? FolderEndsTag : PageEndsTag, 0);
  return out;
}

}  // namespace

void WriteDocumentTo(const TOutlineTree& Outline, QIODevice& Device, const TProgress& Progress) {
  WriteBytes(Device, Header());
  for (int index = 1; index <= Outline.ItemCount(); ++index) {
    WriteBytes(Device, ItemRecords(*Outline.Data(index), Outline.Level(index), Outline.Expanded(index)));
    // The result of Progress is not looked at, so it cannot stop the writing.
    if (Progress) Progress(index);
  }
  QByteArray end;
  // The reader goes on until it meets this record; without it, it would run past the data and
  // report damage.
  PutRecordHeader(end, EndOfDocumentTag, 0);
  WriteBytes(Device, end);
}
