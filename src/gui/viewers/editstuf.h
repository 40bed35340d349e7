#pragma once
// The item edit dialog: title, path, credentials, automatic retrieval, the time-text option and the
// comparison rules of one outline item, folders included.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class THistoryStrip;
class TOutlineOwner;
class TRulesPage;
class TmyOutlineItem;

class TMyEditDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TMyEditDialog(QWidget* Parent = nullptr);

  // Loads the controls from the item; false (after its message) when there is no item.
  bool SetupItem(TmyOutlineItem* AItem);
  void OKBtnClick();
  void CancelBtnClick();
  // Choosing the interval count or its unit means "retrieve every".
  void retrieveQuantSpinClick();
  // Every way of closing ends here.
  void done(int Result) override;

  TmyOutlineItem* Item = nullptr;  // not owned
  TOutlineOwner* Owner = nullptr;  // the parts of the outline that shows the item

  QTabWidget* TabbedNotebook1;
  QLineEdit* TitleEdit;
  QLineEdit* PathEdit;
  THistoryStrip* HistoryStrip;  // when the page changed in the last 90 days
  QGroupBox* AccessGroup;
  QLineEdit* AccessName;
  QLineEdit* Accesspassword;
  QGroupBox* RetrieveGroup;
  QRadioButton* radioDont;
  QRadioButton* radioEvery;
  QSpinBox* retrieveQuantSpin;
  QComboBox* retrieveScaleCombo;
  QRadioButton* radioParents;
  QCheckBox* IgnoreTimeCheck;
  TRulesPage* RulesPage;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void FormClose();
  QWidget* CreateGeneralPage();
  QWidget* CreateRetrievePage();
  QWidget* CreateChangesPage();
};

// Opens the modal edit dialog for the item, or brings the one already open to the front.
void EditItem(TmyOutlineItem* Item, TOutlineOwner* Owner, QWidget* Parent);
// The edit dialog open for the item, if any.
TMyEditDialog* OpenEditDialog(const TmyOutlineItem* Item);
