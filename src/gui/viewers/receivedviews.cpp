// What the received data window shows of its item: the title, path and status, and the stored copy as
// text in the view chosen or as a picture.
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QImageReader>
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <array>
#include <stdexcept>

#include "app/dialogs.h"
#include "app/messages.h"
#include "app/settings.h"
#include "cache/cachefile.h"
#include "cache/cacheindex.h"
#include "model/kestitem.h"
#include "model/retrievaloutcome.h"
#include "outline/outlineowner.h"
#include "retrieval/changeplace.h"
#include "retrieval/retrieve.h"
#include "viewers/changesview.h"
#include "viewers/gifpicture.h"
#include "viewers/historyview.h"
#include "viewers/plaintip.h"
#include "viewers/received.h"
#include "views/gif.h"
#include "views/gifzoom.h"
#include "views/iteminfo.h"
#include "views/pagecharset.h"

namespace {

// Room for the bitmap of the largest picture the decoder makes, in megabytes, in any pixel format.
constexpr int PictureAllocationLimit = 1024;

// The views of ViewStyleCombo, in its order: each builds its text from the whole response, where its
// header ends and the offset of the first change.
struct TDataView {
  const char* Name;
  std::optional<TTextView> (*Build)(QByteArrayView Data, const THeaderEnd& Header, int ChangePos);
};

const std::array<TDataView, 2> DataViews{{
    {"HTML Source",
     [](QByteArrayView Data, const THeaderEnd&, int ChangePos) { return HtmlSourceText(Data, ChangePos); }},
    {"Plain Text",
     [](QByteArrayView Data, const THeaderEnd& Header, int ChangePos) {
       return PlainText(Data.sliced(Header.HeaderLen), ChangePos - Header.HeaderLen);
     }},
}};
// After the text views: the words that changed since the user last looked, and every copy kept.
constexpr int ChangesViewIndex = 2;
constexpr int HistoryViewIndex = 3;

}  // namespace

QStringList TReceivedDataForm::ViewNames() {
  QStringList names;
  for (const TDataView& view : DataViews) names << QLatin1String(view.Name);
  return names << QStringLiteral("Changes") << QStringLiteral("History");
}

QString TReceivedDataForm::WindowCaption() const {
  QString caption = Item && !Item->Title.isEmpty() ? Item->Title : QStringLiteral("Untitled Item");
  if (RetrievingShown) caption += " -- Retrieving...";
  return caption;
}

void TReceivedDataForm::ShowItem(TmyOutlineItem* AItem) {
  if (Busy > 0) {
    // A refresh while a conversion lets events through: the window is rebuilt once it has finished.
    ShowAgain = true;
    return;
  }
  TBusy busy(*this);
  Item = AItem;
  Guarded("Error in setting up item for display.", [&] { ShowItemSteps(); });
}

void TReceivedDataForm::ShowItemSteps() {
  if (!Item) throw std::invalid_argument("no item to show");
  toBrowser1->setIcon(Glyph);
  ToBrowserBtn->setIcon(Glyph);
  // What the user saw before this window marks the item read: the changes view compares with it.
  if (FirstShow || Item->LastSeen != Item->LastChanged) ChangesSince = Item->LastSeen;
  if (Item->LastSeen != Item->LastChanged) {
    // An unread change whose place a restart, a batch run or a later retrieval forgot.
    RecoverChangePos(Item);
    Item->LastSeen = Item->LastChanged;
    if (Cache) Cache->UpdateCacheIndexItem(Item);
    if (Owner) Owner->Status.RepaintOutline();
  }
  if (FirstShow) {
    ++Item->ViewerCount;
    GifZoomComboBox->setCurrentIndex(GifZoom100);
  }
  FirstShow = false;
  Guarded("ERROR while creating data window.", [&] {
    if (Item->Retrieving) RetrievingShown = true;
    setWindowTitle(WindowCaption());
    TitleLabel->setText(Item->Title);
    // A folder keeps the path row hidden and the data area as it was.
    if (!Item->IsFolder) {
      GotoChangeBtn->setEnabled(Item->ChangePos != 0);
      Notebook1->setVisible(Item->DataSize != 0);
      PathPanel->show();
      PathLabel->setText(Item->Path);
      ShowInfo();
      if (Item->DataSize > 0)
        Guarded("Error in inner setup while creating data window.", [&] { ShowData(); });
    }
    if (Item && Item->DataSize < 0) ReportMessage("Error in memory. Item had negative size!");
  });
  FitHeight();
}

void TReceivedDataForm::ShowData() {
  EnsureCacheLoaded(Item);
  // A message about the cache file lets events through, and the item may have gone meanwhile.
  if (!Item) return;
  // A copy: a retrieval that ends during a conversion replaces the item's data.
  const QByteArray data = Item->Data.left(Item->DataSize);
  const int changePos = Item->ChangePos;
  THourGlass hourGlass;
  const THeaderEnd header = FindHeaderEnd(data);
  Guarded("Error in core of setting up data window.", [&] {
    if (IsGifResponse(data, header))
      ShowGif(data, header);
    else
      ShowText(data, header, changePos);
  });
}

void TReceivedDataForm::ShowGif(const QByteArray& Data, const THeaderEnd& Header) {
  Guarded("Error while trying to copy or decode GIF image.", [&] {
    QByteArray body = Data.sliced(Header.HeaderLen);
    QBuffer stream(&body);
    stream.open(QIODevice::ReadOnly);
    const QString fileName = CacheDir + QStringLiteral("/tempgif.bmp");
    TGif gif;
    gif.ProcessMessages = [] { QCoreApplication::processEvents(); };
    if (gif.GifToBmp(stream, fileName) != GifConverted) {
      ReportMessage("Error trying to convert gif image");
    } else {
      Guarded("Error reading temporary gif file from disk", [&] {
        QImageReader::setAllocationLimit(std::max(QImageReader::allocationLimit(), PictureAllocationLimit));
        QImageReader reader(fileName, "bmp");
        const QImage picture = reader.read();
        if (picture.isNull()) throw std::runtime_error(reader.errorString().toStdString());
        GifImage->SetPicture(picture);
        // The zoom chosen applies to every picture shown, so a refresh keeps the picture's proportions.
        GifImage->resize(GifZoomSize(picture.size(), GifZoomComboBox->currentIndex()));
      });
    }
    Notebook1->setCurrentIndex(GifPage);
  });
}

void TReceivedDataForm::ShowText(const QByteArray& Data, const THeaderEnd& Header, int ChangePos) {
  Guarded("Error while setting up text.", [&] {
    Guarded("ERROR while setting text buffer", [&] {
      const int index = ViewStyleCombo->currentIndex();
      const bool changes = index == ChangesViewIndex;
      const bool history = index == HistoryViewIndex;
      Memo1->setVisible(!changes && !history);
      ChangesView->setVisible(changes);
      HistoryView->setVisible(history);
      if (changes) ChangesView->ShowChanges(Item, ChangesSince);
      if (history) HistoryView->ShowHistory(Item);
      if (changes || history) return;
      const TDataView& view = DataViews[index >= 0 && index < int(DataViews.size()) ? index : 0];
      const std::optional<TTextView> text = view.Build(Data, Header, ChangePos);
      if (!text) {
        Memo1->clear();
        return;
      }
      const TShownText shown = DecodeTextView(*text, PageCharset(Data, Header));
      if (shown.ChangePos) MemoChangePos = *shown.ChangePos;
      Memo1->setPlainText(shown.Text);
    });
    Notebook1->setCurrentIndex(TextPage);
  });
}

void TReceivedDataForm::FitHeight() {
  const bool withData = !Notebook1->isHidden();
  const int wanted = withData ? TopAreaHeight + NotebookHeight : TopAreaHeight;
  if (height() != wanted) resize(width(), wanted);
  if (withData && Notebook1->currentIndex() == TextPage) {
    // The changes view's keys reach it where the focus is.
    if (!ChangesView->isHidden())
      ChangesView->ChangesMemo->setFocus();
    else if (!HistoryView->isHidden())
      HistoryView->CopyList->setFocus();
    else
      Memo1->setFocus();
  }
}

void TReceivedDataForm::ShowInfo() {
  if (!Item) return;
  // The error line carries the reason the code alone does not give (a certificate's fault).
  const QString error =
      IsFailure(Item->Outcome()) ? RetrievalErrorText(Item->Outcome(), Item->ResultReason) : QString();
  InfoLines = ItemInfoText({Item->LastRetrieved, Item->Retrieving, error, Item->DataSize})
                  .split(QLatin1String("\r\n"), Qt::SkipEmptyParts);
  // Why the last retrieval counted, or why it did not.
  if (!Item->CompareNote.isEmpty()) InfoLines << Item->CompareNote;
  if (const QString note = RenderedNote(Item->Data); !note.isEmpty()) InfoLines << note;
  if (!Item->RetrievedFrom.isEmpty()) InfoLines << "Final address: " + Item->RetrievedFrom;
  InfoPanel->setToolTip(PlainToolTip(InfoLines.join(QLatin1Char('\n'))));
  FitInfo();
}

void TReceivedDataForm::FitInfo() {
  // The top area has room for two lines: the first as it is, the rest after it on the second, each cut
  // at the panel's edge; the tip holds them whole.
  // The panel takes the top area beside the buttons; until the window is first shown only the window's
  // own layout has run, so the top area's width is the one to go by.
  layout()->activate();
  const QFontMetrics metrics(InfoPanel->font());
  const int width = std::max(Panel1->width() - BtnPanel->width(), 1);
  QStringList shown;
  if (!InfoLines.isEmpty()) shown << metrics.elidedText(InfoLines.first(), Qt::ElideRight, width);
  if (InfoLines.size() > 1)
    shown << metrics.elidedText(InfoLines.mid(1).join(QStringLiteral("   ")), Qt::ElideRight, width);
  InfoPanel->setText(shown.join(QLatin1Char('\n')));
}

void TReceivedDataForm::ItemRetrieved() {
  if (!Item) return;
  RetrievingShown = false;
  setWindowTitle(WindowCaption());
  if (Item->Changed) {
    ShowItem(Item);
  } else {
    GotoChangeBtn->setEnabled(false);
    ShowInfo();
  }
}
