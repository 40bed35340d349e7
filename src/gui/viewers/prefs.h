#pragma once
// The preferences dialog: the program-wide settings on the pages "Startup", "Retrieve", "Outline",
// "Proxies" and "Web", loaded from the settings and the main window, written back on OK.
#include <QDialog>
#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class TForm1;

class TMyPrefsDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TMyPrefsDialog(QWidget* Parent = nullptr);

  // Loads the controls from the settings and from the window's current item size and tool panel.
  void MySetup(TForm1* AMainWindow);
  void OKBtnClick();
  void CancelBtnClick();
  void StartupLoadBrowseButtonClick();

  TForm1* MainWindow = nullptr;

  QTabWidget* TabbedNotebook1;
  QLineEdit* StartupLoadPathEdit;
  QPushButton* StartupLoadBrowseButton;
  QCheckBox* AutoRetrieveCheck;
  QSpinBox* MaxConnectSpin;
  QSpinBox* TimeUnitSpin;
  QComboBox* TimeScaleCombo;
  QCheckBox* IgnoreHeaderCheck;
  QCheckBox* DeleteItemCheck;
  QCheckBox* DeleteFolderCheck;
  QCheckBox* OutlineShowTools_CheckBox;
  QComboBox* ItemSize_ComboBox;
  QComboBox* DblClickCombo;
  QLineEdit* proxyHttpHostEdit;
  QLineEdit* ProxyHTTPportEdit;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;

 private:
  QWidget* CreateStartupPage();
  QWidget* CreateRetrievePage();
  QWidget* CreateOutlinePage();
  QWidget* CreateProxiesPage();
};

// The port as the dialog reads it: the characters outside "!".."~" at both ends removed, the rest a
// decimal number of 16 bits; none when it is not one.
std::optional<qint16> ProxyPortFromText(const QString& Text);

// Opens the dialog modally over the window, as the menu entry does.
void ShowPreferences(TForm1* MainWindow);
