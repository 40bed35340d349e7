#pragma once
// The main window: the outline with its tool buttons, the menus, the retrieval status caption with the
// eyes, and the status line. It holds the outline's parts (the owner of every item among them), shows
// their state in its controls and runs their commands from its handlers.
#include <QMainWindow>

#include "app/datetime.h"
#include "browser/browserlink.h"
#include "mainwindow/captionpanel.h"
#include "outline/outlineowner.h"

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QToolButton;
class TAlphaSplash;
class TOutlineControl;
class TPacedPicture;

// What a save came to. A write that failed, or a name that was refused, keeps the changes counted as
// unsaved, so nothing that follows the save (closing, New, Open) throws them away.
enum class TSaveResult { Written, Cancelled, Failed };

class QScreen;
class QSessionManager;

class TForm1 : public QMainWindow {
  Q_OBJECT
 public:
  explicit TForm1(QWidget* Parent = nullptr);
  ~TForm1() override;

  void SetMyOutlineOptions(int Options);
  int GetMyOutlineOptions() const { return MyOutlineOptions; }
  void LoadWindowSizePos();
  void SaveWindowSizePos();
  // Closing for good: window position, cache index, scheduler; then the window goes.
  void ReallyClose();
  void OutlinePopupMenuPopup();
  // Frees the splash once it has been up long enough; until then it asks to be called again.
  void FreeSplashWhenDue();

  // The document commands.
  void New1Click();
  void Open1Click();
  TSaveResult Save1Click();
  TSaveResult SaveAs1Click();
  void Import1Click();
  void Export1Click();
  void EraseCurrentItems();
  // After the startup file: the outline a signal saved at the last end, if the user wants it back.
  void OfferRecovery();

  void OutlineTools1Click();
  void StayOnTop1Click();
  void About1Click();
  void ShowChangeHistory1Click();

  // A second start asks the running copy for its window.
  void BringToFront();
  // What the outline commands ask of the window.
  void EditItem(TmyOutlineItem* Item);
  void ShowItemWindow(TmyOutlineItem* Item);
  void SendItemToBrowser(TmyOutlineItem* Item);
  void BringEditDialogToFront(TmyOutlineItem* Item);
  void GetFromBrowserBtnClick();

  // The handlers of the buttons, the menus and the outline, each running its command of the parts.
  void UpdateBtnClick();
  void StopAllBtnClick();
  void MnuAutoRetrievalClick();
  void PopupRetrieve1Click();
  void PopupStopRetrieving1Click();
  void RetrieveUntilChanged1Click();
  void Outline1Click();
  void Outline1DblClick();
  void Outline1DragOver(QPoint Point);
  void Outline1DragDrop(QPoint Point);
  void NewFolderBtnClick();
  void NewItemBtnClick();
  void OutPromoteBtnClick();
  void OutDemoteBtnClick();
  void OutUpBtnClick();
  void OutDnBtnClick();
  void MnuDeleteClick();
  void NextUnreadItemClick();
  void MarkAllReadClick();
  void SendToBrowserBtnClick();
  void PopupSendToBrowser1Click();
  void LogInForRendering1Click();
  void LogInWindowClosed();
  void ForgetLogIns1Click();

  // The controls, each with its name as objectName.
  QFrame* StretchyPanel;
  QFrame* Panel2;
  QFrame* Panel1;
  TPacedPicture* RotatingImage;
  TCaptionPanel* CaptionPanel;
  QFrame* SubCaptionPanel;
  QToolButton* UpdateBtn;
  QToolButton* StopAllBtn;
  QToolButton* SendToBrowserBtn;
  QToolButton* GetFromBrowserBtn;
  QLabel* RotateImages[5];  // RotateImage0..RotateImage4, hidden: the eyes
  QLabel* SleepyImage;
  QFrame* OutlineToolPanel;
  QToolButton* NewFolderBtn;
  QToolButton* NewItemBtn;
  QToolButton* OutPromoteBtn;
  QToolButton* OutDemoteBtn;
  QToolButton* OutUpBtn;
  QToolButton* OutDnBtn;
  QFrame* workArea;
  TOutlineControl* OutlineControl;  // objectName "Outline1"
  TCaptionPanel* StatusPanel;

  QMenu* File1;
  QAction* New1;
  QAction* Open1;
  QAction* Save1;
  QAction* SaveAs1;
  QAction* Import1;
  QAction* Export1;
  QAction* Exit1;
  QMenu* Edit1;
  QAction* MnuDelete;
  QAction* EditThisItem1;
  QAction* CreateNewFolder1;
  QAction* CreateNewItem1;
  QAction* NextUnreadItem1;
  QAction* MarkAllRead1;
  QMenu* Options1;
  QAction* MnuOutlineTools;
  QAction* MnuAutoRetrieval;
  QAction* MnuStayOnTop;
  QAction* Preferences1;
  QAction* LogInForRendering1;
  QAction* ForgetLogIns1;
  QMenu* Help1;
  QAction* About1;
  QAction* ShowChangeHistory1;

  QMenu* OutlinePopupMenu;
  QAction* PopupRetrieve1;
  QAction* PopupSendToBrowser1;
  QAction* PopupStopRetrieving1;
  QAction* PopupEditThisItem1;
  QAction* PopupShowThisItem1;
  QAction* RetrieveUntilChanged1;
  QAction* PopupNextUnreadItem1;
  QAction* PopupMarkAllRead1;

  // The conversation with the browser and its busy marker.
  TBrowserLink BrowserLink;
  // The outline's parts.
  TOutlineOwner Owner;

 signals:
  // The window has closed for good; the program ends.
  void Finished();

 protected:
  void closeEvent(QCloseEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  void changeEvent(QEvent* Event) override;
  void moveEvent(QMoveEvent* Event) override;

 private:
  void FormCreate();
  void FormShow();
  // False when the window is to stay open.
  bool FormClose();
  void CreateLayout();
  void CreateMenus();
  void CreatePopupMenu();
  // The controls follow the parts' signals.
  void ConnectParts();
  void FreeSplash();
  // Runs Save when the user wants the changes kept; false when the command that asked is to stop.
  bool SaveChangesFirst(const QString& Question);
  void StartNewFile();
  void OpenDocumentFile(const QString& FileName);
  TSaveResult WriteCurrentFile();
  // A desktop logout: the save question where the session manager lets us ask, otherwise the
  // recovery file.
  void CommitSessionData(QSessionManager& Manager);
  // The frame the window manager draws, or a guess at it while it has not said.
  QMargins FrameMargins(const QScreen* Screen) const;
  // Once the frame is known: the whole window, frame and all, on the screen.
  void FitFrameOnScreen();

  qint16 MyOutlineOptions = 0;
  bool Shown = false;
  bool ClosedForGood = false;
  bool InCloseEvent = false;
  bool FrameFitted = false;
};

// The splash window while it is on screen, and when it appeared.
extern TAlphaSplash* SplashForm;
extern TDateTime SplashShownAt;
