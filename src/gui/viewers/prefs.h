#pragma once
// The preferences dialog: the program-wide settings on the pages "Startup", "Retrieve", "Outline",
// "Proxies" and "Web", loaded from the settings and the main window, written back on OK.
#include <QDialog>
#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TForm1;
class TNumberField;

class TMyPrefsDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TMyPrefsDialog(QWidget* Parent = nullptr);

  // Loads the controls from the settings and from the window's current item size and tool panel.
  void MySetup(TForm1* AMainWindow);
  void OKBtnClick();
  void CancelBtnClick();
  void StartupLoadBrowseButtonClick();
  void CAFileBrowseButtonClick();
  void BrowserPathBrowseButtonClick();

  // A setting of the "Web" page: a number in a number field, a switch in a check box, or a choice in a
  // list.
  struct TWebSetting {
    const char* Name;  // the control's objectName
    const char* Label;
    const char* FieldName;  // how a refusal names a number field
    const char* Section;
    const char* Key;
    int Min;
    int Max;
    QStringList Choices;  // a list of these entries, the index the value; none: a spin edit or check box
    std::function<int()> Get;
    std::function<void(int)> Set;
  };

  TForm1* MainWindow = nullptr;

  QTabWidget* TabbedNotebook1;
  QLineEdit* StartupLoadPathEdit;
  QPushButton* StartupLoadBrowseButton;
  QCheckBox* AutoRetrieveCheck;
  TNumberField* MaxConnectSpin;
  TNumberField* TimeUnitSpin;
  QComboBox* TimeScaleCombo;
  QCheckBox* IgnoreHeaderCheck;
  QCheckBox* DeleteItemCheck;
  QCheckBox* DeleteFolderCheck;
  QCheckBox* OutlineShowTools_CheckBox;
  QComboBox* ItemSize_ComboBox;
  QComboBox* DblClickCombo;
  QLineEdit* proxyHttpHostEdit;
  QLineEdit* ProxyHTTPportEdit;
  QLineEdit* CAFileEdit;
  QPushButton* CAFileBrowseButton;
  QLineEdit* BrowserPathEdit;
  QPushButton* BrowserPathBrowseButton;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;

 private:
  QWidget* CreateStartupPage();
  QWidget* CreateRetrievePage();
  QWidget* CreateOutlinePage();
  QWidget* CreateProxiesPage();
  QWidget* CreateWebPage();
  // A number field that refuses a number out of its range when the user leaves it for another field.
  TNumberField* NumberField(QWidget* Parent, const char* Name, const QString& FieldName, int Min, int Max);
  // Every number field holds a number in its range; the first that does not is refused.
  bool NumbersHold();

  // The Web page's controls beside the setting each shows.
  std::vector<std::pair<TWebSetting, QWidget*>> WebControls;
  std::vector<TNumberField*> NumberFields;  // in the order of the pages
};

// The port as the dialog reads it: the characters outside "!".."~" at both ends removed, the rest a
// decimal number of 16 bits; none when it is not one.
std::optional<qint16> ProxyPortFromText(const QString& Text);

// Opens the dialog modally over the window, as the menu entry does.
void ShowPreferences(TForm1* MainWindow);
