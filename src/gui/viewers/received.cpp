#include "viewers/received.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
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
#include "retrieval/retrieve.h"
#include "retrieval/schedulr.h"
#include "viewers/changesview.h"
#include "viewers/finddialog.h"
#include "viewers/gifpicture.h"
#include "viewers/named.h"
#include "views/gif.h"
#include "views/gifzoom.h"
#include "views/iteminfo.h"
#include "views/pagecharset.h"

namespace {

constexpr int DesignWidth = 471;
constexpr int DesignHeight = 377;
constexpr int TopAreaHeight = 73;
constexpr int RowHeight = 15;
constexpr int BtnPanelWidth = 90;
constexpr int TextPage = 0;
constexpr int GifPage = 1;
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
constexpr int PlainTextView = 1;
// After the text views: the words that changed since the user last looked.
constexpr int ChangesViewIndex = 2;

QFont ArialPoints(int Points, bool Bold = false) {
  QFont font(QStringLiteral("Arial"));
  font.setPointSize(Points);
  font.setBold(Bold);
  return font;
}

QFrame* Panel(QWidget* Parent, const char* Name) {
  return Named(new QFrame(Parent), Name);
}

// A row of the top area: a bold caption and the label that holds its value.
QFrame* CaptionRow(QWidget* Parent, const char* Name, const QString& Caption, QLabel*& Value,
                   const char* ValueName) {
  QFrame* row = Panel(Parent, Name);
  row->setFixedHeight(RowHeight);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* caption = new QLabel(Caption, row);
  caption->setFont(ArialPoints(8, true));
  Value = Named(new QLabel(row), ValueName);
  Value->setFont(ArialPoints(8));
  // Long titles and paths are cut at the window's edge instead of widening it.
  Value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  layout->addWidget(caption);
  layout->addWidget(Value, 1);
  return row;
}

QToolButton* BrowserButton(QWidget* Parent, const char* Name) {
  auto* button = Named(new QToolButton(Parent), Name);
  button->setIconSize(QSize(18, 18));
  button->setToolTip("Load item into browser");
  return button;
}

QHBoxLayout* ToolRow() {
  auto* row = new QHBoxLayout();
  row->setContentsMargins(2, 2, 2, 2);
  return row;
}

void SelectInMemo(QPlainTextEdit* Memo, int Start, int Length) {
  const int last = Memo->document()->characterCount() - 1;
  QTextCursor cursor(Memo->document());
  cursor.setPosition(std::clamp(Start, 0, last));
  cursor.setPosition(std::clamp(Start + Length, 0, last), QTextCursor::KeepAnchor);
  Memo->setTextCursor(cursor);
}

QList<QPointer<TReceivedDataForm>> OpenDataWindows() {
  QList<QPointer<TReceivedDataForm>> windows;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* window = qobject_cast<TReceivedDataForm*>(top)) windows << window;
  return windows;
}

}  // namespace

// Held by every handler that may let events through (a conversion, a box, a modal dialog): the window
// must outlive it, so closing and showing the item again wait for the last one to end.
class TReceivedDataForm::TBusy {
 public:
  explicit TBusy(TReceivedDataForm& AForm) : Form(AForm) { ++Form.Busy; }
  ~TBusy() {
    if (--Form.Busy == 0) Form.RunDeferred();
  }
  TBusy(const TBusy&) = delete;
  TBusy& operator=(const TBusy&) = delete;

 private:
  TReceivedDataForm& Form;
};

TReceivedDataForm::TReceivedDataForm(TOutlineOwner* AOwner, const QIcon& BrowserGlyph)
    : QWidget(nullptr, Qt::Window), Owner(AOwner), Glyph(BrowserGlyph) {
  setObjectName("ReceivedDataForm");
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle("Received Data");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The window shrinks to its top area when there is no data; nothing else sets its height.
  layout->setSizeConstraint(QLayout::SetNoConstraint);

  Panel1 = Panel(this, "Panel1");
  Panel1->setFixedHeight(TopAreaHeight);
  auto* top = new QHBoxLayout(Panel1);
  top->setContentsMargins(0, 0, 0, 0);
  top->setSpacing(0);
  MainPanel = Panel(Panel1, "MainPanel");
  auto* main = new QVBoxLayout(MainPanel);
  main->setContentsMargins(0, 0, 0, 0);
  main->setSpacing(0);
  TitlePanel = CaptionRow(MainPanel, "TitlePanel", " Title:", TitleLabel, "TitleLabel");
  PathPanel = CaptionRow(MainPanel, "PathPanel", " Path:", PathLabel, "PathLabel");
  PathPanel->hide();
  InfoPanel = Named(new QLabel(MainPanel), "InfoPanel");
  InfoPanel->setFont(ArialPoints(8));
  InfoPanel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  InfoPanel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
  RedrawChanges = Named(new QCheckBox("&Update this window when data changes.", MainPanel), "RedrawChanges");
  RedrawChanges->setChecked(true);
  // The small font leaves the status text its two lines.
  RedrawChanges->setFont(ArialPoints(8));
  main->addWidget(TitlePanel);
  main->addWidget(PathPanel);
  main->addWidget(InfoPanel, 1);
  main->addWidget(RedrawChanges);
  BtnPanel = Panel(Panel1, "BtnPanel");
  BtnPanel->setFixedWidth(BtnPanelWidth);
  auto* buttons = new QVBoxLayout(BtnPanel);
  buttons->setContentsMargins(6, 4, 6, 4);
  RetrieveBtn = Named(new QPushButton("&Retrieve", BtnPanel), "RetrieveBtn");
  EditBtn = Named(new QPushButton("&Edit", BtnPanel), "EditBtn");
  buttons->addWidget(RetrieveBtn);
  buttons->addWidget(EditBtn);
  top->addWidget(MainPanel, 1);
  top->addWidget(BtnPanel);
  layout->addWidget(Panel1);

  Notebook1 = Named(new QStackedWidget(this), "Notebook1");
  Notebook1->addWidget(CreateTextPage());
  Notebook1->addWidget(CreateGifPage());
  layout->addWidget(Notebook1, 1);

  connect(RetrieveBtn, &QPushButton::clicked, this, &TReceivedDataForm::RetrieveBtnClick);
  connect(EditBtn, &QPushButton::clicked, this, &TReceivedDataForm::EditBtnClick);
  connect(DataFindBtn, &QPushButton::clicked, this, &TReceivedDataForm::DataFindBtnClick);
  connect(GotoChangeBtn, &QPushButton::clicked, this, &TReceivedDataForm::GotoChangeBtnClick);
  connect(ViewStyleCombo, &QComboBox::activated, this, &TReceivedDataForm::ViewStyleComboChange);
  connect(GifZoomComboBox, &QComboBox::activated, this, &TReceivedDataForm::GifZoomComboBoxChange);
  connect(toBrowser1, &QToolButton::clicked, this, &TReceivedDataForm::ToBrowserBtnClick);
  connect(ToBrowserBtn, &QToolButton::clicked, this, &TReceivedDataForm::ToBrowserBtnClick);

  installEventFilter(this);
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
  // Made after the key preview is in place: typing in the find dialog is no key of this window.
  FindDialog1 = new TFindDialog(this);
  connect(FindDialog1, &TFindDialog::Find, this, &TReceivedDataForm::FindDialog1Find);

  NotebookHeight = DesignHeight - TopAreaHeight;
  resize(DesignWidth, DesignHeight);
}

QWidget* TReceivedDataForm::CreateTextPage() {
  auto* page = Named(new QWidget(), "Text");
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  QHBoxLayout* tools = ToolRow();
  DataFindBtn = Named(new QPushButton("&Find", page), "DataFindBtn");
  GotoChangeBtn = Named(new QPushButton("&Goto Change", page), "GotoChangeBtn");
  ViewStyleCombo = Named(new QComboBox(page), "ViewStyleCombo");
  for (const TDataView& view : DataViews) ViewStyleCombo->addItem(QLatin1String(view.Name));
  ViewStyleCombo->addItem(QStringLiteral("Changes"));
  toBrowser1 = BrowserButton(page, "toBrowser1");
  tools->addWidget(DataFindBtn);
  tools->addWidget(GotoChangeBtn);
  tools->addWidget(ViewStyleCombo);
  tools->addStretch();
  tools->addWidget(toBrowser1);
  layout->addLayout(tools);
  Memo1 = Named(new QPlainTextEdit(page), "Memo1");
  QFont courier(QStringLiteral("Courier New"));
  courier.setPointSize(9);
  Memo1->setFont(courier);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  layout->addWidget(Memo1, 1);
  ChangesView = new TChangesView(page);
  ChangesView->hide();
  layout->addWidget(ChangesView, 1);
  return page;
}

QWidget* TReceivedDataForm::CreateGifPage() {
  auto* page = Named(new QWidget(), "ImageGIF");
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  QHBoxLayout* tools = ToolRow();
  GifZoomComboBox = Named(new QComboBox(page), "GifZoomComboBox");
  GifZoomComboBox->addItems({"25%", "50%", "100%", "200%", "400%", "800%"});
  ToBrowserBtn = BrowserButton(page, "ToBrowserBtn");
  tools->addWidget(GifZoomComboBox);
  tools->addStretch();
  tools->addWidget(ToBrowserBtn);
  layout->addLayout(tools);
  GifScrollBox = Named(new QScrollArea(page), "GifScrollBox");
  GifScrollBox->setFrameShape(QFrame::NoFrame);
  GifImage = Named(new TGifPicture(), "GifImage");
  GifScrollBox->setWidget(GifImage);
  layout->addWidget(GifScrollBox, 1);
  return page;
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
    Item->LastSeen = Item->LastChanged;
    if (Cache) Cache->UpdateCacheIndexItem(Item);
    if (Owner) Owner->RepaintOutline();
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
      Memo1->setVisible(!changes);
      ChangesView->setVisible(changes);
      if (changes) {
        ChangesView->ShowChanges(Item, ChangesSince);
        return;
      }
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
    if (ChangesView->isHidden())
      Memo1->setFocus();
    else
      ChangesView->ChangesMemo->setFocus();
  }
}

void TReceivedDataForm::ShowInfo() {
  if (!Item) return;
  // The error line carries the reason the code alone does not give (a certificate's fault).
  const QString error =
      IsFailure(Item->Outcome()) ? RetrievalErrorText(Item->Outcome(), Item->ResultReason) : QString();
  QString text = ItemInfoText({Item->LastRetrieved, Item->Retrieving, error, Item->DataSize});
  if (!Item->RetrievedFrom.isEmpty()) text += "\r\nFinal address: " + Item->RetrievedFrom;
  // Why the last retrieval counted, or why it did not; the top area has room for two lines only, so
  // the whole text is also the panel's tip.
  if (!Item->CompareNote.isEmpty()) text += "\r\n" + Item->CompareNote;
  InfoPanel->setText(text.replace(QLatin1String("\r\n"), QLatin1String("\n")));
  InfoPanel->setToolTip(InfoPanel->text());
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

void TReceivedDataForm::ItemGone() {
  Item = nullptr;
  if (Busy > 0) {
    CloseAsked = true;
    return;
  }
  delete this;
}

void TReceivedDataForm::RunDeferred() {
  if (CloseAsked || !Item) {
    CloseAsked = false;
    close();
    return;
  }
  if (ShowAgain) {
    ShowAgain = false;
    ShowItem(Item);
  }
}

void TReceivedDataForm::closeEvent(QCloseEvent* Event) {
  if (Busy > 0) {
    CloseAsked = true;
    Event->ignore();
    return;
  }
  Event->accept();
}

void TReceivedDataForm::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  if (!Notebook1->isHidden() && height() > TopAreaHeight) NotebookHeight = height() - TopAreaHeight;
}

bool TReceivedDataForm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::KeyPress && FormKeyDown(static_cast<QKeyEvent&>(*Event))) return true;
  return QWidget::eventFilter(Watched, Event);
}

bool TReceivedDataForm::FormKeyDown(const QKeyEvent& Key) {
  if (Key.key() != Qt::Key_C || Notebook1->isHidden() || Notebook1->currentIndex() != GifPage) return false;
  THourGlass hourGlass;
  QApplication::clipboard()->setImage(GifImage->Picture());
  return true;
}

void TReceivedDataForm::RetrieveBtnClick() {
  if (!Item || Item->Retrieving) return;
  RetrievingShown = true;
  if (TmyScheduler* scheduler = Item->Scheduler()) {
    scheduler->AddToQueue(Item);
    scheduler->MoveToFront(Item);
  }
  ShowRetrievalStatus("Next to be retrieved: " + Item->Path, Item);
  setWindowTitle(WindowCaption());
}

void TReceivedDataForm::EditBtnClick() {
  if (!Item || !Owner) return;
  TBusy busy(*this);
  Owner->EditItem(Item);
  if (Item) ShowItem(Item);
}

void TReceivedDataForm::ViewStyleComboChange() {
  if (Item) ShowItem(Item);
}

void TReceivedDataForm::DataFindBtnClick() {
  FindDialog1->show();
  FindDialog1->raise();
  FindDialog1->activateWindow();
}

void TReceivedDataForm::FindDialog1Find() {
  const QString text = Memo1->toPlainText();
  const QString wanted = FindDialog1->FindText();
  FindDialog1->close();
  // From the start every time: a repeated Find finds the same occurrence.
  const qsizetype at = wanted.isEmpty() ? -1 : text.indexOf(wanted, 0, Qt::CaseSensitive);
  if (at < 0) {
    TBusy busy(*this);
    Dialogs().Information("Text not found");
    return;
  }
  Memo1->raise();
  activateWindow();
  Memo1->setFocus();
  SelectInMemo(Memo1, int(at), int(wanted.size()));
}

void TReceivedDataForm::GotoChangeBtnClick() {
  SelectInMemo(Memo1, MemoChangePos, 1);
  Memo1->setFocus();
}

void TReceivedDataForm::GifZoomComboBoxChange() {
  GifImage->resize(GifZoomSize(GifImage->Picture().size(), GifZoomComboBox->currentIndex()));
}

void TReceivedDataForm::ToBrowserBtnClick() {
  if (!Item || !Owner) return;
  TBusy busy(*this);
  THourGlass hourGlass;
  Owner->SendItemToBrowser(Item);
}

void TReceivedDataForm::CloseBtnClick() {
  if (Item) --Item->ViewerCount;
  close();
}

void ShowItemWindow(TmyOutlineItem* Item, TOutlineOwner* Owner, const QIcon& BrowserGlyph) {
  Guarded("Error while trying to create a view window for an item. Code W277", [&] {
    if (!Item) throw std::invalid_argument("no item to show");
    auto* form = new TReceivedDataForm(Owner, BrowserGlyph);
    form->ViewStyleCombo->setCurrentIndex(PlainTextView);
    form->ShowItem(Item);
    // An item that went while its picture was converted took the window with it.
    if (form->Item) form->show();
  });
}

void RefreshDataWindows(const TmyOutlineItem* Item) {
  for (const QPointer<TReceivedDataForm>& window : OpenDataWindows())
    if (window && window->Item == Item && window->RedrawChanges->isChecked()) window->ItemRetrieved();
}

void FreeDataWindows(const TmyOutlineItem* Item) {
  for (const QPointer<TReceivedDataForm>& window : OpenDataWindows())
    if (window && window->Item == Item) window->ItemGone();
}

void FreeDataWindows(const TOutlineOwner* Owner) {
  for (const QPointer<TReceivedDataForm>& window : OpenDataWindows())
    if (window && window->Owner == Owner) window->ItemGone();
}
