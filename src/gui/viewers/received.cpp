// The received data window itself: its layout, its life beside its item, and the windows of an item.
#include "viewers/received.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>

#include "app/messages.h"
#include "viewers/changesview.h"
#include "viewers/finddialog.h"
#include "viewers/gifpicture.h"
#include "viewers/historyview.h"
#include "viewers/named.h"

namespace {

// The size a window opens with: 471 by 377, which leaves 377 - 73 = 304 pixels for the data area
// below the top area.
constexpr int DesignWidth = 471;
constexpr int DesignHeight = 377;
constexpr int RowHeight = 15;
constexpr int BtnPanelWidth = 90;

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
  // Value is handed back through the reference, so the caller's member, such as TitleLabel, is set
  // once the row exists.
  QFrame* row = Panel(Parent, Name);
  row->setFixedHeight(RowHeight);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* caption = new QLabel(Caption, row);
  caption->setFont(ArialPoints(8, true));
  Value = Named(new QLabel(row), ValueName);
  Value->setFont(ArialPoints(8));
  // Titles and paths are shown as they stand, never read as markup.
  Value->setTextFormat(Qt::PlainText);
  // Long titles and paths are cut at the window's edge instead of widening it.
  Value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // The caption keeps its own width; the stretch of 1 gives all the remaining width to the value.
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

// The row has no parent here; the page that adds it to its own layout takes ownership.
QHBoxLayout* ToolRow() {
  auto* row = new QHBoxLayout();
  row->setContentsMargins(2, 2, 2, 2);
  return row;
}

// Takes a snapshot, so windows can be destroyed while a caller walks the list. A QPointer turns
// null when its window dies, which is why callers test each entry before using it.
QList<QPointer<TReceivedDataForm>> OpenDataWindows() {
  QList<QPointer<TReceivedDataForm>> windows;
  // Hidden top-level widgets are listed too, so a window that is still being loaded and not yet
  // shown is found as well.
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* window = qobject_cast<TReceivedDataForm*>(top)) windows << window;
  return windows;
}

}  // namespace

TReceivedDataForm::TReceivedDataForm(TOutlineOwner* AOwner, const QIcon& BrowserGlyph)
    : QWidget(nullptr, Qt::Window), Owner(AOwner), Glyph(BrowserGlyph) {
  setObjectName("ReceivedDataForm");
  // An accepted close destroys the window, so it must be created with new, and nobody may keep a
  // plain pointer to it past that.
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
  InfoPanel->setTextFormat(Qt::PlainText);
  InfoPanel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Ignored keeps a long status line from widening the window. In height the panel shares what the
  // rows leave of the 73 pixels with the check box below: 58 with the title row alone, 43 when the
  // path row shows too.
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
  // The order of these two calls gives the page indexes and must agree with TextPage = 0 and
  // GifPage = 1.
  Notebook1->addWidget(CreateTextPage());
  Notebook1->addWidget(CreateGifPage());
  layout->addWidget(Notebook1, 1);

  connect(RetrieveBtn, &QPushButton::clicked, this, &TReceivedDataForm::RetrieveBtnClick);
  connect(EditBtn, &QPushButton::clicked, this, &TReceivedDataForm::EditBtnClick);
  connect(DataFindBtn, &QPushButton::clicked, this, &TReceivedDataForm::DataFindBtnClick);
  connect(GotoChangeBtn, &QPushButton::clicked, this, &TReceivedDataForm::GotoChangeBtnClick);
  // The activated signal comes only from a choice by the user. Setting the index from code does
  // not run the handler, so the view can be chosen before there is an item.
  connect(ViewStyleCombo, &QComboBox::activated, this, &TReceivedDataForm::ViewStyleComboChange);
  connect(GifZoomComboBox, &QComboBox::activated, this, &TReceivedDataForm::GifZoomComboBoxChange);
  connect(toBrowser1, &QToolButton::clicked, this, &TReceivedDataForm::ToBrowserBtnClick);
  connect(ToBrowserBtn, &QToolButton::clicked, this, &TReceivedDataForm::ToBrowserBtnClick);

  installEventFilter(this);
  // Covers just the children that exist at this point; a control added later needs the filter
  // installed on it, or its keys bypass FormKeyDown.
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
  // Made after the key preview is in place: typing in the find dialog is no key of this window.
  FindDialog1 = new TFindDialog(this);
  connect(FindDialog1, &TFindDialog::Find, this, &TReceivedDataForm::FindDialog1Find);

  // The member has no initial value in the class, so it is set here, before any resize event can
  // be delivered.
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
  // The index in this list identifies the view, so the order of ViewNames must keep "Plain Text"
  // at PlainTextView, which is 1.
  ViewStyleCombo->addItems(ViewNames());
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
  // With the bar always there, the width for wrapping does not change when the text grows past the
  // visible height.
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  layout->addWidget(Memo1, 1);
  // The changes and history views share the space of Memo1 below the tool row, and both start
  // hidden so that Memo1 has it alone.
  ChangesView = new TChangesView(page);
  ChangesView->hide();
  layout->addWidget(ChangesView, 1);
  HistoryView = new THistoryView(page);
  HistoryView->hide();
  layout->addWidget(HistoryView, 1);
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
  // The scroll area takes ownership of the picture, and since it is not set resizable, the picture
  // keeps its own size and is scrolled when larger.
  GifScrollBox->setWidget(GifImage);
  layout->addWidget(GifScrollBox, 1);
  return page;
}

void TReceivedDataForm::ItemGone() {
  // Cleared first, even when the window must stay for a while: the item is about to be invalid,
  // and RunDeferred takes a missing item as a reason to close.
  Item = nullptr;
  if (Busy > 0) {
    CloseAsked = true;
    return;
  }
  // Destroys the window at once instead of through close(), so neither this method nor its caller
  // may touch it afterwards.
  delete this;
}

void TReceivedDataForm::RunDeferred() {
  // Runs when the last TBusy ends. Busy is 0 by then, so closeEvent accepts this close. A close
  // wins over a pending ShowAgain.
  if (CloseAsked || !Item) {
    CloseAsked = false;
    close();
    return;
  }
  if (ShowAgain) {
    // Reset before the call, so that a request arriving during this new run is kept for another
    // one.
    ShowAgain = false;
    ShowItem(Item);
  }
}

void TReceivedDataForm::closeEvent(QCloseEvent* Event) {
  if (Busy > 0) {
    // The close is refused for now but remembered; RunDeferred repeats it when the last busy
    // handler ends.
    CloseAsked = true;
    Event->ignore();
    return;
  }
  Event->accept();
}

void TReceivedDataForm::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  FitInfo();
  // Remembers the data area's height only while that area is in use: a window 500 high gives 427.
  // When the notebook is hidden, the last height stays, so shrinking to the top area does not lose
  // it.
  if (!Notebook1->isHidden() && height() > TopAreaHeight) NotebookHeight = height() - TopAreaHeight;
}

bool TReceivedDataForm::eventFilter(QObject* Watched, QEvent* Event) {
  // Returning true ends the key press here, so the focused control never receives a key that
  // FormKeyDown has handled.
  if (Event->type() == QEvent::KeyPress && FormKeyDown(static_cast<QKeyEvent&>(*Event))) return true;
  return QWidget::eventFilter(Watched, Event);
}

void ShowItemWindow(TmyOutlineItem* Item, TOutlineOwner* Owner, const QIcon& BrowserGlyph) {
  Guarded("Error while trying to create a view window for an item. Code W277", [&] {
    if (!Item) throw std::invalid_argument("no item to show");
    auto* form = new TReceivedDataForm(Owner, BrowserGlyph);
    // Set before ShowItem, so the first load already finds the view it is to fill.
    form->ViewStyleCombo->setCurrentIndex(TReceivedDataForm::PlainTextView);
    form->ShowItem(Item);
    // An item that went while its picture was converted took the window with it.
    if (form->Item) form->show();
  });
}

void RefreshDataWindows(const TmyOutlineItem* Item) {
  // ItemRetrieved can let events through that destroy other windows of the snapshot, so the null
  // test is made anew for each.
  for (const QPointer<TReceivedDataForm>& window : OpenDataWindows())
    if (window && window->Item == Item && window->RedrawChanges->isChecked()) window->ItemRetrieved();
}

void FreeDataWindows(const TmyOutlineItem* Item) {
  // A busy window outlives this call, but its Item is already null, so later calls for the item
  // pass it by.
  for (const QPointer<TReceivedDataForm>& window : OpenDataWindows())
    if (window && window->Item == Item) window->ItemGone();
}

void FreeDataWindows(const TOutlineOwner* Owner) {
  // Matches by owner, which ItemGone does not clear. A busy window already told that its item went
  // is told again, which merely sets the same state.
  for (const QPointer<TReceivedDataForm>& window : OpenDataWindows())
    if (window && window->Owner == Owner) window->ItemGone();
}
