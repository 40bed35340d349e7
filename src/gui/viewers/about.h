#pragma once
// The about box: the product and version, the outline symbols explained, and where to send reports.
#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;

class TAboutBox : public QDialog {
  Q_OBJECT
 public:
  explicit TAboutBox(QWidget* Parent = nullptr);

  void TabSet1Click();
  void ProgramIconClick();
  void HistoryClick();

  QPushButton* OKButton;
  QStackedWidget* Notebook1;
  QTabBar* TabSet1;
  QLabel* ProductName;
  QLabel* Version;
  QLabel* ProgramIcon;
  QLabel* Comments;
  QPushButton* History;
  QLabel* Label1;
  QLabel* NewPicture;  // objectName "new": the symbol legend
  QPlainTextEdit* Memo1;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void FormCreate();
  QWidget* CreateGeneralPage();
  QWidget* CreateQuickTipsPage();
  QWidget* CreateFeedbackPage();
};

// The plain box ProgramIconClick shows.
QString AuthorCredit();
