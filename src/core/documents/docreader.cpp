#include <QFile>
#include <QtEndian>
#include <memory>
#include <stdexcept>

#include "app/dialogs.h"
#include "app/messages.h"
#include "app/settings.h"
#include "app/texthelpers.h"
#include "documents/docfile.h"
#include "documents/docformat.h"
#include "documents/fileio.h"
#include "documents/outlineload.h"
#include "outline/outlineowner.h"

namespace {

const QString OtherInstallationNotice = QStringLiteral(
    "This file was written on another machine or a different installation of Pagemole. Although you can "
    "use this file, Pagemole currently does not know how to find cached items, so all items will be marked "
    "as not retrieved until you retrieve them here.");

// The document ends before its data does, or its items cannot form a tree.
class TDamagedDocument : public std::runtime_error {
 public:
  TDamagedDocument() : std::runtime_error("damaged document") {}
};

// Reads the little-endian fields one after the other; running past the end means damage.
class TDocumentCursor {
 public:
  explicit TDocumentCursor(QByteArrayView Bytes) : Bytes(Bytes) {}

  QByteArrayView Take(qsizetype Count) {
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
  TDocumentReader(TOutlineOwner& AForm, QByteArrayView Bytes) : Form(AForm), In(Bytes) {}

  TOutlineOwner& Form;
  TDocumentCursor In;
  bool SameInstallation = false;
  TPendingItem Pending;
  int Placed = 0;

  TmyOutlineItem& Current() {
    if (!Pending.Item) throw TDamagedDocument();
    return *Pending.Item;
  }

  void ReadHeader() {
    In.Skip(5);  // signature, version and a reserved byte
    const quint8 length = In.Byte();
    const QByteArrayView stamp = In.Take(StampLength);
    SameInstallation = length <= StampLength && QString::fromLatin1(stamp.first(length)) == StampID;
    if (!SameInstallation && !LoadingStartupFile) Dialogs().Information(OtherInstallationNotice);
    In.Skip(4);
  }

  void Begin(std::unique_ptr<TmyOutlineItem> Item) {
    Pending.Item = std::move(Item);
    Pending.Level = In.Word();
    Pending.Expanded = Pending.Item->IsFolder && In.Byte() == 1;
  }

  void ReadCredentials() {
    const QString text = TextFromBytes(Base64Decode(In.ShortString()));
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon >= 0) Current().SetAccess(text.left(colon), text.mid(colon + 1));
  }

  void ReadCacheID() {
    const qint32 stored = In.Long();
    TmyOutlineItem& item = Current();
    if (SameInstallation && !item.IsFolder) AdoptStoredCacheID(&item, stored);
  }

  void ReadRetrievalSettings() {
    TmyOutlineItem& item = Current();
    item.RetrieveMode = In.Byte();
    item.RetrieveScale = In.Byte();
    item.RetrieveCount = static_cast<qint16>(In.Word());
  }

  void Place() {
    const QString title = Current().Title;
    // Items come in outline order, so a level beyond the line before plus one cannot be a tree.
    if (Pending.Level < 1 || Pending.Level > ReachableLevel(Form.Outline1)) throw TDamagedDocument();
    const int index = AppendLine(Form.Outline1, title, std::move(Pending.Item), Pending.Level);
    if (Pending.Expanded) Form.Outline1.Expand(index);
    Pending = TPendingItem();
    ShowProgress(Form, QStringLiteral("Loading: "), ++Placed);
  }

  // Reads one record; false once the end record has been read.
  bool ReadRecord() {
    const quint16 tag = In.Word();
    const auto length = static_cast<qint16>(In.Word());
    switch (tag) {
      case FolderBeginsTag:
        Begin(std::make_unique<TmyFolderItem>(&Form));
        break;
      case PageBeginsTag:
        Begin(std::make_unique<TmyOutlineItem>(&Form));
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
        ReadCacheID();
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
        if (length > 0) In.Skip(length);
    }
    return tag != EndOfDocumentTag;
  }
};

}  // namespace

bool ReadDocumentFrom(TOutlineOwner& Form, QByteArrayView Bytes) {
  TDocumentReader reader(Form, Bytes);
  try {
    reader.ReadHeader();
    while (reader.ReadRecord()) {
    }
  } catch (const TDamagedDocument&) {
    ReportMessage("Error in reading in file.");
    return false;
  } catch (const std::exception&) {
    ReportMessage("Error in opening file.");
    return false;
  }
  Form.SetStatusText(QStringLiteral("Done reading file."));
  return true;
}

bool ReadDocument(TOutlineOwner* Form, const QString& FileName) {
  if (!Form) return false;
  QFile file(FileName);
  QByteArray bytes;
  if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    ReportMessage("Error in opening file.");
    return false;
  }
  file.close();
  return ReadDocumentFrom(*Form, bytes);
}
