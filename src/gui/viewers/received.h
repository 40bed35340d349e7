#pragma once
// The received data window: one outline item with its title, path and status, and the data last
// retrieved for it as text (in one of the views of ViewStyleCombo) or, for a GIF response, as a picture.
// Any number may be open, several on one item; each belongs to its item and goes when the item goes.
#include <QIcon>
#include <QStringList>
#include <QWidget>

#include "app/datetime.h"
#include "views/textviews.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QKeyEvent;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class TFindDialog;
class TGifPicture;
class TChangesView;
class THistoryView;
class TOutlineOwner;
class TmyOutlineItem;

class TReceivedDataForm : public QWidget {
  Q_OBJECT
 public:
  // BrowserGlyph is the picture of the main window's button that loads an item into the browser.
  TReceivedDataForm(TOutlineOwner* AOwner, const QIcon& BrowserGlyph);

  // The view of ViewStyleCombo a new window opens in.
  static constexpr int PlainTextView = 1;

  // Loads the window from the item, and marks the item as read. Asked for again while the window is
  // busy with it (a conversion lets events through), it runs once more when that ends.
  void ShowItem(TmyOutlineItem* AItem);
  // A retrieval of the item has ended.
  void ItemRetrieved();
  QString WindowCaption() const;
  void ShowInfo();
  // The item is being destroyed: the window goes with it, after a conversion under way.
  void ItemGone();

  void RetrieveBtnClick();
  void EditBtnClick();
  void ViewStyleComboChange();
  void DataFindBtnClick();
  void FindDialog1Find();
  void GotoChangeBtnClick();
  void GifZoomComboBoxChange();
  void ToBrowserBtnClick();
  // Used by no control: lowers the item's viewer count and closes the window.
  void CloseBtnClick();

  TmyOutlineItem* Item = nullptr;  // not owned; none once the item has gone
  TOutlineOwner* Owner;            // the outline's parts, not owned; used only while the item is there
  bool FirstShow = true;
  bool RetrievingShown = false;
  int MemoChangePos = 0;  // the character of Memo1 the first change lies in
  // The item's LastSeen before this window marked it read: the copy the changes view compares with.
  TDateTime ChangesSince = Never;

  QFrame* Panel1;
  QFrame* MainPanel;
  QFrame* TitlePanel;
  QLabel* TitleLabel;
  QFrame* PathPanel;
  QLabel* PathLabel;
  QLabel* InfoPanel;
  QCheckBox* RedrawChanges;
  QFrame* BtnPanel;
  QPushButton* RetrieveBtn;
  QPushButton* EditBtn;
  QStackedWidget* Notebook1;  // pages "Text" and "ImageGIF"
  QPushButton* DataFindBtn;
  QPushButton* GotoChangeBtn;
  QComboBox* ViewStyleCombo;
  QToolButton* toBrowser1;
  QPlainTextEdit* Memo1;
  TChangesView* ChangesView;  // in place of Memo1 in the "Changes" view
  THistoryView* HistoryView;  // in place of Memo1 in the "History" view
  QComboBox* GifZoomComboBox;
  QToolButton* ToBrowserBtn;
  QScrollArea* GifScrollBox;
  TGifPicture* GifImage;
  TFindDialog* FindDialog1;

 protected:
  void closeEvent(QCloseEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  // Key preview: the window sees every key before the control that has the focus.
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  // Held by every handler that may let events through (a conversion, a box, a modal dialog): the window
  // must outlive it, so closing and showing the item again wait for the last one to end.
  class TBusy {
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

  // The pages of Notebook1, and the height of the top area above it.
  static constexpr int TextPage = 0;
  static constexpr int GifPage = 1;
  static constexpr int TopAreaHeight = 73;
  // The names of the views of ViewStyleCombo, in its order.
  static QStringList ViewNames();

  QWidget* CreateTextPage();
  QWidget* CreateGifPage();
  void ShowItemSteps();
  void ShowData();
  void ShowGif(const QByteArray& Data, const THeaderEnd& Header);
  void ShowText(const QByteArray& Data, const THeaderEnd& Header, int ChangePos);
  void FitHeight();
  // The status lines as the info panel has room for them.
  void FitInfo();
  bool FormKeyDown(const QKeyEvent& Key);
  // What was asked for while the window was busy.
  void RunDeferred();

  QIcon Glyph;
  int Busy = 0;             // handlers under way that may let events through
  bool CloseAsked = false;  // a close asked for while busy
  bool ShowAgain = false;   // a ShowItem asked for while busy
  int NotebookHeight;       // the data area's height while it was last shown
  QStringList InfoLines;    // the status text whole, a line each
};

// Opens a new window on the item (not modal), in the "Plain Text" view.
void ShowItemWindow(TmyOutlineItem* Item, TOutlineOwner* Owner, const QIcon& BrowserGlyph);
// The open windows of the item that follow its retrievals are told that one has ended.
void RefreshDataWindows(const TmyOutlineItem* Item);
// The item's windows go with it.
void FreeDataWindows(const TmyOutlineItem* Item);
// The windows of every item of these parts go; a window shown before the parts go is gone afterwards.
void FreeDataWindows(const TOutlineOwner* Owner);
