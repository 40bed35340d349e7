/*
 * Turns a document's bytes into outline items, one tagged record at a time. A begin record creates
 * a pending item, the field records after it fill that item, and its end record moves it into the
 * outline, so an item whose end record is never reached is not added. All fields are taken through
 * one cursor that only moves forward. Damage and a stop by the user travel as exceptions up to
 * ReadDocumentInto, which turns them into its result.
 */
#include <QtEndian>
#include <memory>
#include <stdexcept>

#include "app/settings.h"
#include "app/texthelpers.h"
#include "documents/docfile.h"
#include "documents/docformat.h"
#include "documents/fileio.h"
#include "outline/outlinetree.h"

namespace {

// The document ends before its data does, or its items cannot form a tree.
class TDamagedDocument : public std::runtime_error {
 public:
  TDamagedDocument() : std::runtime_error("damaged document") {}
};

// The user stopped the read.
struct TReadStopped {};

// Reads the little-endian fields one after the other; running past the end means damage.
class TDocumentCursor {
 public:
  explicit TDocumentCursor(QByteArrayView Bytes) : Bytes(Bytes) {}

  QByteArrayView Take(qsizetype Count) {
    // Count is compared with what is left, so Pos never passes the end: with 3 bytes left, Take(4)
    // throws and Pos stays where it was.
    if (Count > Bytes.size() - Pos) throw TDamagedDocument();
    const QByteArrayView taken = Bytes.sliced(Pos, Count);
    Pos += Count;
    return taken;
  }
  void Skip(qsizetype Count) { Take(Count); }
  quint8 Byte() { return static_cast<quint8>(Take(1)[0]); }
  quint16 Word() { return qFromLittleEndian<quint16>(Take(2).data()); }
  qint32 Long() { return qFromLittleEndian<qint32>(Take(4).data()); }
  QByteArray ShortString() { return Take(Byte()).toByteArray(); }
  QString Text() { return TextFromBytes(ShortString()); }

 private:
  QByteArrayView Bytes;
  qsizetype Pos = 0;
};

// The item between its begin and end records, with what only the placing needs.
struct TPendingItem {
  std::unique_ptr<TmyOutlineItem> Item;
  int Level = 0;
  bool Expanded = false;
};

struct TDocumentReader {
  TDocumentReader(QByteArrayView Bytes, TOutlineTree& AOutline, TItemOwner* AOwner,
                  const TProgress& AProgress)
      : In(Bytes), Outline(AOutline), Owner(AOwner), Progress(AProgress) {}

  TDocumentCursor In;
  TOutlineTree& Outline;
  TItemOwner* Owner;
  const TProgress& Progress;
  TDocumentOrigin Origin = TDocumentOrigin::Unknown;
  TPendingItem Pending;
  int Placed = 0;

  TmyOutlineItem& Current() {
    // No item is pending before the first begin record, nor after Place has emptied Pending, so a
    // title there has nothing to go to.
    if (!Pending.Item) throw TDamagedDocument();
    return *Pending.Item;
  }

  void ReadHeader() {
    In.Skip(5);  // signature, version and a reserved byte
    const quint8 length = In.Byte();
    const QByteArrayView stamp = In.Take(StampLength);
    // The length is tested first because first(length) needs that many bytes: a length byte of 9
    // means another installation, without a look past the 8 stamp bytes.
    const bool here = length <= StampLength && QString::fromLatin1(stamp.first(length)) == StampID;
    Origin = here ? TDocumentOrigin::ThisInstallation : TDocumentOrigin::OtherInstallation;
    In.Skip(4);
  }

  void Begin(std::unique_ptr<TmyOutlineItem> Item) {
    Pending.Item = std::move(Item);
    Pending.Level = In.Word();
    // Only a folder's begin record carries the expanded byte; for a page the short circuit leaves
    // the next byte unread, as it belongs to the following record.
    Pending.Expanded = Pending.Item->IsFolder && In.Byte() == 1;
  }

  void ReadCredentials() {
    const QString text = TextFromBytes(Base64Decode(In.ShortString()));
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    // The first colon splits the text, so "ann:a:b" gives the user name ann and the password a:b;
    // without a colon nothing is set.
    if (colon >= 0) Current().SetAccess(text.left(colon), text.mid(colon + 1));
  }

  void ReadRetrievalSettings() {
    TmyOutlineItem& item = Current();
    item.RetrieveMode = In.Byte();
    item.RetrieveScale = In.Byte();
    item.RetrieveCount = static_cast<qint16>(In.Word());
  }

  void Place() {
    // Copied first, because the call that appends the line also moves the item away.
    const QString title = Current().Title;
    // Items come in outline order, so a level beyond the line before plus one cannot be a tree.
    if (Pending.Level < 1 || Pending.Level > ReachableLevel(Outline)) throw TDamagedDocument();
    const int index = AppendLine(Outline, title, std::move(Pending.Item), Pending.Level);
    if (Pending.Expanded) Outline.Expand(index);
    Pending = TPendingItem();
    ++Placed;
    // The item is already in the outline here, so a stop keeps it.
    if (Progress && !Progress(Placed)) throw TReadStopped();
  }

  // Reads one record; false once the end record has been read.
  bool ReadRecord() {
    const quint16 tag = In.Word();
    const auto length = static_cast<qint16>(In.Word());
    switch (tag) {
      case FolderBeginsTag:
        Begin(std::make_unique<TmyFolderItem>(Owner));
        break;
      case PageBeginsTag:
        Begin(std::make_unique<TmyOutlineItem>(Owner));
        break;
      case TitleTag:
        Current().Title = In.Text();
        break;
      case PathTag:
        Current().Path = In.Text();
        break;
      case CommentTag:
        Current().Comment = In.Text();
        break;
      case CacheIDTag:
        Current().CacheID = In.Long();
        break;
      case CredentialsTag:
        ReadCredentials();
        break;
      case RetrievalSettingsTag:
        ReadRetrievalSettings();
        break;
      case IgnoreTimeTextTag:
        Current().IgnoreTimeText = 1;
        break;
      case FolderEndsTag:
      case PageEndsTag:
        Place();
        break;
      default:
        // Known fields are read by their own layout; the length serves only to pass over tags
        // without a case. The end record comes here too, and as a signed number a length of 32768
        // or more is negative and skips nothing.
        if (length > 0) In.Skip(length);
    }
    return tag != EndOfDocumentTag;
  }
};

}  // namespace

TDocumentRead ReadDocumentInto(QByteArrayView Bytes, TOutlineTree& Outline, TItemOwner* Owner,
                               const TProgress& Progress) {
  TDocumentReader reader(Bytes, Outline, Owner, Progress);
  const auto failed = [&reader](const char* Reason) {
    return TDocumentRead{false, QString::fromLatin1(Reason), reader.Origin};
  };
  try {
    reader.ReadHeader();
    while (reader.ReadRecord()) {
    }
  } catch (const TReadStopped&) {
    return TDocumentRead{false, QString(), reader.Origin, true};
  } catch (const TDamagedDocument&) {
    // This handler has to stand before the one for std::exception, a base of TDamagedDocument, or
    // damage would get the general message.
    return failed("The file is damaged; the items before the damage were read.");
  } catch (const std::exception&) {
    return failed("Error in opening file.");
  }
  return {true, QString(), reader.Origin};
}
