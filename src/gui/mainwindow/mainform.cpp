#include "mainwindow/mainform.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSessionManager>
#include <QTimer>
#include <QToolButton>
#include <cmath>

#include "app/clock.h"
#include "app/dialogs.h"
#include "app/inifile.h"
#include "app/messages.h"
#include "app/settings.h"
#include "cache/cacheindex.h"
#include "documents/recovery.h"
#include "mainwindow/captionpanel.h"
#include "mainwindow/outlinecontrol.h"
#include "mainwindow/pacedpicture.h"
#include "mainwindow/windowbounds.h"
#include "retrieval/schedulr.h"
#include "startup/startup.h"
#include "viewers/about.h"
#include "viewers/asplash.h"
#include "viewers/editstuf.h"
#include "viewers/programicon.h"
#include "viewers/received.h"

TAlphaSplash* SplashForm = nullptr;
TDateTime SplashShownAt = 0;

namespace {

constexpr int DesignLeft = 43;
constexpr int DesignTop = 160;
constexpr int DesignWidth = 314;
constexpr int DesignHeight = 348;
constexpr int SplashMilliseconds = 1600;
constexpr int NoWindowsSection = -1000;
const QString WindowsSection = QStringLiteral("Windows");

// Tiny, Small, Medium, Large, Huge and Gigantic.
constexpr int OutlinePointSizes[] = {8, 9, 10, 12, 14, 18};

int MillisecondsSince(TDateTime Then) {
  return static_cast<int>((Clock().Now() - Then) * 86400000.0);
}

// The screen whose device pixels hold Point, or the primary one.
QScreen* ScreenAtDevicePoint(QPoint Point) {
  for (QScreen* screen : QGuiApplication::screens()) {
    const QRect geometry = screen->geometry();
    if (ToDevicePixels(geometry, geometry.topLeft(), screen->devicePixelRatio()).contains(Point))
      return screen;
  }
  return QGuiApplication::primaryScreen();
}

}  // namespace

TForm1::TForm1(QWidget* Parent) : QMainWindow(Parent) {
  setObjectName("Form1");
  // Direct: the session manager waits for the answer inside this call.
  connect(qApp, &QGuiApplication::commitDataRequest, this, &TForm1::CommitSessionData, Qt::DirectConnection);
  CreateLayout();
  CreateMenus();
  CreatePopupMenu();
  ConnectParts();
  FormCreate();
}

TForm1::~TForm1() {
  // The items may outlive this part of the window, and then their windows would never hear of it.
  FreeDataWindows(&Owner);
  FreeSplash();
  if (!ClosedForGood) {
    Owner.Retrieval.DestroyScheduler();
    // The outline's items go before the cache they draw ids from.
    Owner.Document.Outline1.Clear();
    delete Cache;
    Cache = nullptr;
  }
}

void TForm1::FormCreate() {
  // Start-up opens the index first, so that a damaged one is named as such.
  if (!Cache) Cache = new TmyCache();
  if (Dialogs().ShowsInformingWindows() && !IsBatchMode()) {
    SplashForm = new TAlphaSplash();
    SplashForm->show();
    SplashForm->repaint();
  }
  SplashShownAt = Clock().Now();
  setWindowTitle(ApplicationTitle);
  setWindowIcon(QIcon(ProgramIconPicture(32)));
  Owner.Commands.DropLinePos = -1;
  Owner.Document.CurrentFileName.clear();
  Owner.Document.SetModified(false);
  Owner.Retrieval.RetrievingAll = false;
  Owner.Retrieval.StopRequested = false;
  Owner.Retrieval.CreateScheduler();
  RotatingImage->setPixmap(RotateImages[0]->pixmap());
  Owner.Commands.PopupItemIndex = 0;
  OutlineToolPanel->setVisible(Settings.ShowTools);
  MnuOutlineTools->setChecked(Settings.ShowTools);
  Owner.Retrieval.SetAutoRetrieval(Settings.AutoOn);
  SetMyOutlineOptions(Settings.ItemSize);
  LoadStartupFile(&Owner.Document);
  OfferRecovery();
  resize(DesignWidth, DesignHeight);
  move(DesignLeft, DesignTop);
  LoadWindowSizePos();
}

void TForm1::OfferRecovery() {
  if (AskAboutRecovery() != TRecoveryChoice::Open) return;
  EraseCurrentItems();
  OpenRecoveryFile(Owner.Document);
}

void TForm1::showEvent(QShowEvent* Event) {
  QMainWindow::showEvent(Event);
  if (Shown) return;
  Shown = true;
  // After the window is on screen, as the show event of a form runs.
  QTimer::singleShot(0, this, &TForm1::FormShow);
}

void TForm1::changeEvent(QEvent* Event) {
  QMainWindow::changeEvent(Event);
  if (Event->type() != QEvent::WindowStateChange) return;
  // A minimized window draws nothing (batch mode keeps it so) and is drawn whole when it comes back.
  setUpdatesEnabled(!isMinimized());
}

void TForm1::FormShow() {
  if (IsBatchMode()) {
    showMinimized();
    UpdateBtnClick();
    BatchStarted = true;
    return;
  }
  FitFrameOnScreen();
  FreeSplashWhenDue();
}

void TForm1::FreeSplashWhenDue() {
  if (!SplashForm) return;
  const int left = SplashMilliseconds - MillisecondsSince(SplashShownAt);
  if (left > 0) {
    // The window stays responsive while the splash waits out its time.
    QTimer::singleShot(left, this, &TForm1::FreeSplashWhenDue);
    return;
  }
  FreeSplash();
}

void TForm1::FreeSplash() {
  delete SplashForm;
  SplashForm = nullptr;
}

void TForm1::closeEvent(QCloseEvent* Event) {
  if (ClosedForGood) {
    Event->accept();
    return;
  }
  InCloseEvent = true;
  const bool closing = FormClose();
  InCloseEvent = false;
  if (closing)
    Event->accept();
  else
    Event->ignore();
}

bool TForm1::FormClose() {
  bool closed = false;
  Guarded("Error while trying to close main window.", [&] {
    if (Owner.Document.Modified()) {
      switch (Dialogs().ConfirmYesNoCancel("Do you want to save your changes before you quit?")) {
        case TAnswer::Yes:
          if (Save1Click() == TSaveResult::Failed) return;
          break;
        case TAnswer::No:
          break;
        default:
          return;
      }
    }
    ReallyClose();
    closed = true;
  });
  return closed;
}

void TForm1::CommitSessionData(QSessionManager& Manager) {
  if (!Owner.Document.Modified()) return;
  if (!Manager.allowsInteraction()) {
    WriteRecoveryFile(Owner.Document);
    return;
  }
  switch (Dialogs().ConfirmYesNoCancel("Do you want to save your changes before you quit?")) {
    case TAnswer::Yes:
      if (Save1Click() != TSaveResult::Written) Manager.cancel();
      break;
    case TAnswer::No:
      break;
    default:
      Manager.cancel();
  }
  Manager.release();
}

void TForm1::ReallyClose() {
  if (ClosedForGood) return;
  Guarded("Error while executing \"ReallyClose\".", [&] {
    CloseOutline(Owner);
    SaveWindowSizePos();
  });
  ClosedForGood = true;
  if (!InCloseEvent) close();
  emit Finished();
}

void TForm1::LoadWindowSizePos() {
  TIniFile ini(SettingsFileName());
  const auto value = [&](const char* Key, int Default) {
    return static_cast<qint16>(ini.ReadInteger(WindowsSection, QLatin1String(Key), Default));
  };
  const int left = value("mainX", NoWindowsSection);
  if (left == NoWindowsSection) return;
  const QRect saved(left, value("mainY", 0), value("mainW", 200), value("mainH", 200));
  QRect bounds = saved;
  // Saved on a larger screen, or by a version that kept Qt's pixels, the window could reach past this
  // screen's edges.
  if (const QScreen* place = ScreenAtDevicePoint(saved.center()))
    bounds = FitOnScreen(FromDevicePixels(saved, place->geometry().topLeft(), place->devicePixelRatio()),
                         place->availableGeometry(), FrameMargins(place));
  move(bounds.topLeft());
  resize(bounds.size());
}

void TForm1::SaveWindowSizePos() {
  TIniFile ini(SettingsFileName());
  QRect bounds(pos(), size());
  if (const QScreen* place = screen())
    bounds = ToDevicePixels(bounds, place->geometry().topLeft(), place->devicePixelRatio());
  const std::pair<const char*, int> values[] = {
      {"mainX", bounds.x()}, {"mainY", bounds.y()}, {"mainW", bounds.width()}, {"mainH", bounds.height()}};
  // Each write replaces the settings file on the disk; a value that stands already is not written again.
  for (const auto& [key, value] : values)
    if (ini.ReadString(WindowsSection, key, QString()) != QString::number(value))
      ini.WriteInteger(WindowsSection, key, value);
}

QMargins TForm1::FrameMargins(const QScreen* Screen) const {
  const QRect frame = frameGeometry();
  const QRect client = geometry();
  if (frame == client) return GuessedFrame(Screen->devicePixelRatio());
  return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
          frame.bottom() - client.bottom()};
}

void TForm1::FitFrameOnScreen() {
  const QScreen* place = screen();
  // The window manager tells its frame's size only once the window is on screen, and then only once.
  if (FrameFitted || !place || frameGeometry() == geometry() || isMinimized() || isMaximized() ||
      isFullScreen())
    return;
  FrameFitted = true;
  const QRect fitted = FitOnScreen(QRect(pos(), size()), place->availableGeometry(), FrameMargins(place));
  if (fitted.size() != size()) resize(fitted.size());
  if (fitted.topLeft() != pos()) move(fitted.topLeft());
}

void TForm1::moveEvent(QMoveEvent* Event) {
  QMainWindow::moveEvent(Event);
  if (Shown && !IsBatchMode()) FitFrameOnScreen();
}

void TForm1::SetMyOutlineOptions(int Options) {
  if (Options < 0 || Options > 5) return;
  QFont font = OutlineControl->font();
  font.setPointSize(OutlinePointSizes[Options]);
  OutlineControl->setFont(font);
  // The character height is the size in pixels at the screen's resolution, not the line spacing.
  const int h =
      static_cast<int>(std::lround(OutlinePointSizes[Options] * OutlineControl->logicalDpiY() / 72.0));
  OutlineControl->SetItemHeight(h % 2 == 0 ? h + 2 : h + 3);
  MyOutlineOptions = static_cast<qint16>(Options);
}

void TForm1::OutlineTools1Click() {
  OutlineToolPanel->setVisible(MnuOutlineTools->isChecked());
}

void TForm1::StayOnTop1Click() {
  Guarded("Error while trying to make window stay on top.", [&] {
    const bool wasVisible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, MnuStayOnTop->isChecked());
    // Changing the flags takes the window off the screen.
    if (wasVisible) show();
  });
}

void TForm1::About1Click() {
  TAboutBox box(this);
  box.exec();
}

void TForm1::ShowChangeHistory1Click() {
  ShowLatestChanges();
}

void TForm1::BringToFront() {
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
}

void TForm1::SendItemToBrowser(TmyOutlineItem* Item) {
  BrowserLink.SendItemToBrowser(Item);
}

void TForm1::GetFromBrowserBtnClick() {
  BrowserLink.GetFromBrowser(Owner.Status, [this](const TGrabbedPage& Page) {
    Owner.Commands.AddGrabbedItem(Page.Title, Page.Address);
  });
}

void TForm1::EditItem(TmyOutlineItem* Item) {
  ::EditItem(Item, &Owner, this);
}

void TForm1::ShowItemWindow(TmyOutlineItem* Item) {
  ::ShowItemWindow(Item, &Owner, SendToBrowserBtn->icon());
}

void TForm1::BringEditDialogToFront(TmyOutlineItem* Item) {
  if (TMyEditDialog* dialog = OpenEditDialog(Item)) {
    dialog->raise();
    dialog->activateWindow();
  }
}
