/*
 * Shows the program's settings on five tabs and writes them back when OK is pressed. The
 * constructor builds the pages, MySetup must then load the controls, and OKBtnClick checks the
 * number fields, copies each control to the settings and the file, and updates the open main
 * windows. The Web page is driven by a table: each row gives a control's label, range and file key
 * and how to get and set its value, and building, loading and saving all walk the same rows.
 * Number fields from every page are gathered in one list, so that a single check covers them.
 */
#include "viewers/prefs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

#include "app/dialogs.h"
#include "app/inifile.h"
#include "app/messages.h"
#include "app/settings.h"
#include "browser/browserpath.h"
#include "mainwindow/mainform.h"
#include "viewers/named.h"
#include "viewers/numberfield.h"

namespace {

constexpr int LoadPathDialogMax = 79;

QComboBox* ListCombo(QWidget* Parent, const char* Name, const QStringList& Entries) {
  auto* combo = Named(new QComboBox(Parent), Name);
  combo->addItems(Entries);
  return combo;
}

// Leaves out the space as well as control characters and anything beyond ASCII, so all of these
// are trimmed from the ends of a port.
bool Printable(QChar C) {
  return C >= QLatin1Char('!') && C <= QLatin1Char('~');
}

// Every write goes to the program-wide value and to the file at once; a file that refuses one is noted,
// so the user hears of it once.
struct TSettingsWriter {
  TIniFile Ini{SettingsFileName()};
  bool Failed = false;

  void Integer(const char* Section, const char* Key, int Value) {
    // Failed stays set once a write has been refused, but the later writes are still tried, so one
    // bad key does not keep the others from the file.
    Failed |= !Ini.WriteInteger(QLatin1String(Section), QLatin1String(Key), Value);
  }
  void Bool(const char* Section, const char* Key, bool Value) { Integer(Section, Key, Value ? 1 : 0); }
  void String(const char* Section, const char* Key, const QString& Value) {
    Failed |= !Ini.WriteString(QLatin1String(Section), QLatin1String(Key), Value);
  }
};

// Binds a row of the Web page to its field of the settings.
template <typename T>
TMyPrefsDialog::TWebSetting Bound(const char* Name, const char* Label, const char* FieldName,
                                  const char* Section, const char* Key, int Min, int Max, T TSettings::*Field,
                                  QStringList Choices = {}) {
  // The two functions hold a pointer to the member, not a value, so they read and change the
  // settings as they are when called. The casts let switches, choices and numbers all pass as int:
  // a bool member gets true from 1 and false from 0.
  return {Name,
          Label,
          FieldName,
          Section,
          Key,
          Min,
          Max,
          std::move(Choices),
          [Field] { return static_cast<int>(Settings.*Field); },
          [Field](int Value) { Settings.*Field = static_cast<T>(Value); }};
}

// The settings of today's web, each with its range.
std::vector<TMyPrefsDialog::TWebSetting> WebSettings() {
  // The rows appear on the page in this order. The range serves twice: MySetup clamps a stored
  // value to it, and a number typed outside it is refused. A field name is needed only where a
  // number field is made, so switches and choices pass nullptr.
  return {
      Bound("TimeoutSecondsSpin", "Give up on a silent server after (seconds, 0 = never):",
            "Give up on a silent server", "Retrieve", "TimeoutSeconds", 0, 3600, &TSettings::TimeoutSeconds),
      Bound("MaxSecondsSpin", "Give up on any retrieval after (seconds, 0 = never):",
            "Give up on any retrieval", "Retrieve", "MaxSeconds", 0, 86400, &TSettings::MaxSeconds),
      Bound("MaxPageSizeSpin", "Largest page (bytes):", "Largest page", "Retrieve", "MaxPageSize", 50000,
            100000000, &TSettings::MaxPageSize),
      Bound("FollowRedirectsCheck", "Follow redirects to the page's new address", nullptr, "Retrieve",
            "FollowRedirects", 0, 1, &TSettings::FollowRedirects),
      Bound("ConditionalRequestsCheck", "Ask servers only for pages that changed (conditional requests)",
            nullptr, "Retrieve", "ConditionalRequests", 0, 1, &TSettings::ConditionalRequests),
      Bound("AcceptCompressedCheck", "Ask servers for compressed pages (gzip)", nullptr, "Retrieve",
            "AcceptCompressed", 0, 1, &TSettings::AcceptCompressed),
      Bound("MaxPerHostSpin", "Connections to one server at one time:", "Connections to one server",
            "Retrieve", "MaxPerHost", 1, 10, &TSettings::MaxPerHost),
      Bound("BatchIdleSecondsSpin",
            "End a batch run that makes no progress for (seconds):", "A batch run without progress",
            "Retrieve", "BatchIdleSeconds", 10, 86400, &TSettings::BatchIdleSeconds),
      Bound("KeepCopiesSpin", "Copies of a page to keep (the current one and earlier ones):", "Copies kept",
            "Retrieve", "KeepCopies", 1, 10, &TSettings::KeepCopies),
      Bound("CompareModeCombo", "Compare new copies by:", nullptr, "Retrieve", "CompareMode", 0, 1,
            &TSettings::CompareMode, {"The bytes of the page", "The text a reader sees"}),
      Bound("IgnoreDatesCheck", "In the text, changed dates, times and counters do not count", nullptr,
            "Retrieve", "IgnoreDates", 0, 1, &TSettings::IgnoreDates),
      Bound("DebugPortSpin", "Browser debug port (on this machine only):", "Debug port", "Browser",
            "DebugPort", 1024, 65535, &TSettings::DebugPort),
      Bound("OnChangeCheck", "Tell the desktop when pages change", nullptr, "Notify", "OnChange", 0, 1,
            &TSettings::OnChange),
  };
}

// The range 0 to 1 alone does not make a switch: CompareMode has that range too, but its list of
// choices makes it a combo box.
bool IsSwitch(const TMyPrefsDialog::TWebSetting& Setting) {
  return Setting.Choices.isEmpty() && Setting.Min == 0 && Setting.Max == 1;
}

}  // namespace

// Gives nothing for a text that is not a whole number from 0 to 65535. " 8080 " is trimmed to
// "8080" and accepted, while "80 80" keeps its inner space and fails, as do "70000" and an empty
// text.
std::optional<qint16> ProxyPortFromText(const QString& Text) {
  qsizetype first = 0;
  qsizetype last = Text.size();
  while (first < last && !Printable(Text[first])) ++first;
  while (last > first && !Printable(Text[last - 1])) --last;
  const QString digits = Text.mid(first, last - first);
  bool ok = !digits.isEmpty();
  // QChar::isDigit also accepts the digits of other scripts, so the second test keeps to ASCII.
  // The conversion can still fail on a number too large for an int, which clears ok again.
  for (QChar c : digits) ok = ok && c.isDigit() && c.unicode() < 128;
  const int port = ok ? digits.toInt(&ok) : 0;
  if (!ok || port > 65535) return std::nullopt;
  return static_cast<qint16>(port);
}

TMyPrefsDialog::TMyPrefsDialog(QWidget* Parent) : QDialog(Parent) {
  setObjectName("MyPrefsDialog");
  setWindowTitle("Preferences");
  // A dialog border and no system menu.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  auto* layout = new QVBoxLayout(this);
  TabbedNotebook1 = Named(new QTabWidget(this), "TabbedNotebook1");
  // The pages must be created before the connections below, because the Browse buttons connected
  // there are made by the page functions.
  TabbedNotebook1->addTab(CreateStartupPage(), "Startup");
  TabbedNotebook1->addTab(CreateRetrievePage(), "Retrieve");
  TabbedNotebook1->addTab(CreateOutlinePage(), "Outline");
  TabbedNotebook1->addTab(CreateProxiesPage(), "Proxies");
  TabbedNotebook1->addTab(CreateWebPage(), "Web");
  layout->addWidget(TabbedNotebook1);

  auto* bottom = Named(new QWidget(this), "BottomPanel");
  auto* buttons = new QHBoxLayout(bottom);
  buttons->addStretch();
  OKBtn = Named(new QPushButton("&OK", bottom), "OKBtn");
  OKBtn->setDefault(true);
  CancelBtn = Named(new QPushButton("&Cancel", bottom), "CancelBtn");
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  layout->addWidget(bottom);
  connect(OKBtn, &QPushButton::clicked, this, &TMyPrefsDialog::OKBtnClick);
  connect(CancelBtn, &QPushButton::clicked, this, &TMyPrefsDialog::CancelBtnClick);
  connect(StartupLoadBrowseButton, &QPushButton::clicked, this,
          &TMyPrefsDialog::StartupLoadBrowseButtonClick);
  connect(CAFileBrowseButton, &QPushButton::clicked, this, &TMyPrefsDialog::CAFileBrowseButtonClick);
  connect(BrowserPathBrowseButton, &QPushButton::clicked, this,
          &TMyPrefsDialog::BrowserPathBrowseButtonClick);
}

// Every number field of the dialog has to be made here, since NumbersHold checks only the fields
// in this list. OKBtnClick relies on that when it takes their numbers without a test.
TNumberField* TMyPrefsDialog::NumberField(QWidget* Parent, const char* Name, const QString& FieldName,
                                          int Min, int Max) {
  auto* field = Named(new TNumberField(FieldName, Min, Max, Parent), Name);
  NumberFields.push_back(field);
  // Checked once the focus has gone on: OK and Cancel look at the fields themselves, and a box raised
  // while a button is pressed would swallow the click.
  connect(field, &QLineEdit::editingFinished, this, [this, field] {
    QTimer::singleShot(0, this, [this, field] {
      // With 500 typed as the interval, moving on to the unit list brings the message and takes
      // the focus back. Moving to Cancel brings none, so a wrong number never stands in the way of
      // leaving. The test for visibility keeps a delayed check quiet once the dialog has closed.
      const QWidget* focus = QApplication::focusWidget();
      if (isVisible() && focus != field && focus != OKBtn && focus != CancelBtn) field->Refused();
    });
  });
  return field;
}

// Stops at the first field that fails, so the user gets one message at a time, with that field's
// tab in front.
bool TMyPrefsDialog::NumbersHold() {
  for (TNumberField* field : NumberFields)
    if (field->Refused()) return false;
  return true;
}

QWidget* TMyPrefsDialog::CreateStartupPage() {
  auto* page = new QWidget();
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(new QLabel("Perform These Actions When Starting Up:", page));
  auto* load = new QHBoxLayout();
  StartupLoadPathEdit = Named(new QLineEdit(page), "StartupLoadPathEdit");
  StartupLoadBrowseButton = Named(new QPushButton("&Browse", page), "StartupLoadBrowseButton");
  load->addWidget(new QLabel("Load Bookmarks:", page));
  load->addWidget(StartupLoadPathEdit, 1);
  load->addWidget(StartupLoadBrowseButton);
  layout->addLayout(load);
  AutoRetrieveCheck = Named(new QCheckBox("Turn on Automatic Retrieval", page), "AutoRetrieveCheck");
  layout->addWidget(AutoRetrieveCheck);
  layout->addStretch();
  return page;
}

// The number fields here are bound by hand, not through the table of the Web page, so MySetup and
// OKBtnClick each name them.
QWidget* TMyPrefsDialog::CreateRetrievePage() {
  auto* page = new QWidget();
  auto* layout = new QVBoxLayout(page);
  auto* connections = new QFormLayout();
  MaxConnectSpin = NumberField(page, "MaxConnectSpin", "Maximum connections", 1, 10);
  connections->addRow("Maximum connections at one time:", MaxConnectSpin);
  layout->addLayout(connections);
  auto* global = Named(new QGroupBox("Global Default", page), "GlobalDefaultGroup");
  auto* every = new QHBoxLayout(global);
  TimeUnitSpin = NumberField(global, "TimeUnitSpin", "The retrieval interval", 1, 100);
  // The position in the list is the value stored: "Seconds" is 0 and "Days" is 3. Reordering the
  // entries would change the meaning of settings already saved.
  TimeScaleCombo = ListCombo(global, "TimeScaleCombo", {"Seconds", "Minutes", "Hours", "Days"});
  every->addWidget(new QLabel("Retrieve data for outline items every:", global));
  every->addWidget(TimeUnitSpin);
  every->addWidget(TimeScaleCombo);
  every->addStretch();
  layout->addWidget(global);
  IgnoreHeaderCheck =
      Named(new QCheckBox("&Ignore page header when looking for changes.", page), "IgnoreHeaderCheck");
  layout->addWidget(IgnoreHeaderCheck);
  layout->addStretch();
  return page;
}

QWidget* TMyPrefsDialog::CreateOutlinePage() {
  auto* page = new QWidget();
  auto* layout = new QVBoxLayout(page);
  auto* confirm = Named(new QGroupBox("Confirm Before", page), "ConfirmBeforeGroup");
  auto* checks = new QVBoxLayout(confirm);
  DeleteItemCheck = Named(new QCheckBox("Deleting Item", confirm), "DeleteItemCheck");
  DeleteFolderCheck = Named(new QCheckBox("Deleting Folder", confirm), "DeleteFolderCheck");
  checks->addWidget(DeleteItemCheck);
  checks->addWidget(DeleteFolderCheck);
  layout->addWidget(confirm);
  OutlineShowTools_CheckBox = Named(new QCheckBox("Show Outline Tools", page), "OutlineShowTools_CheckBox");
  layout->addWidget(OutlineShowTools_CheckBox);
  auto* lists = new QFormLayout();
  // Here and in the list below the index is again what goes into the settings, so a new entry
  // belongs at the end.
  ItemSize_ComboBox =
      ListCombo(page, "ItemSize_ComboBox", {"Tiny", "Small", "Medium", "Large", "Huge", "Gigantic"});
  DblClickCombo = ListCombo(page, "DblClickCombo",
                            {"Show the Item", "Send Item to Browser", "Edit the Item", "Retrieve the Item"});
  lists->addRow("Item Size:", ItemSize_ComboBox);
  lists->addRow("On double-click:", DblClickCombo);
  layout->addLayout(lists);
  layout->addStretch();
  return page;
}

QWidget* TMyPrefsDialog::CreateProxiesPage() {
  auto* page = new QWidget();
  auto* layout = new QVBoxLayout(page);
  for (const char* text :
       {"Only set these values if your network administrator has set up a proxy http server "
        "to go through a firewall.",
        "If you want to stop using a proxy host, delete the proxy below."}) {
    auto* label = new QLabel(QString::fromLatin1(text), page);
    label->setWordWrap(true);
    layout->addWidget(label);
  }
  auto* form = new QFormLayout();
  proxyHttpHostEdit = Named(new QLineEdit(page), "proxyHttpHostEdit");
  // The port given here is only a first filling, which MySetup replaces with the one from the
  // settings.
  ProxyHTTPportEdit = Named(new QLineEdit("8080", page), "ProxyHTTPportEdit");
  form->addRow("HTTP Proxy:", proxyHttpHostEdit);
  form->addRow(QString(), new QLabel("(for example: proxy.example.net)", page));
  form->addRow("Port:", ProxyHTTPportEdit);
  layout->addLayout(form);
  layout->addStretch();
  return page;
}

QWidget* TMyPrefsDialog::CreateWebPage() {
  auto* page = new QWidget();
  auto* form = new QFormLayout(page);
  // The choices are tested before the switch, and whatever is neither becomes a number field. The
  // kind of control made here is what MySetup and OKBtnClick later find by casting.
  for (TWebSetting& setting : WebSettings()) {
    QWidget* control = nullptr;
    if (!setting.Choices.isEmpty()) {
      control = ListCombo(page, setting.Name, setting.Choices);
      form->addRow(setting.Label, control);
    } else if (IsSwitch(setting)) {
      control = Named(new QCheckBox(setting.Label, page), setting.Name);
      form->addRow(control);
    } else {
      control = NumberField(page, setting.Name, QLatin1String(setting.FieldName), setting.Min, setting.Max);
      form->addRow(setting.Label, control);
    }
    // The row is moved away only after its control has been built, since the branches above still
    // read its name, label and choices.
    WebControls.emplace_back(std::move(setting), control);
  }
  auto* bundle = new QHBoxLayout();
  CAFileEdit = Named(new QLineEdit(page), "CAFileEdit");
  CAFileBrowseButton = Named(new QPushButton("B&rowse", page), "CAFileBrowseButton");
  bundle->addWidget(CAFileEdit, 1);
  bundle->addWidget(CAFileBrowseButton);
  form->addRow("Also trust the certificates in:", bundle);
  auto* browser = new QHBoxLayout();
  BrowserPathEdit = Named(new QLineEdit(page), "BrowserPathEdit");
  BrowserPathBrowseButton = Named(new QPushButton("Br&owse", page), "BrowserPathBrowseButton");
  browser->addWidget(BrowserPathEdit, 1);
  browser->addWidget(BrowserPathBrowseButton);
  form->addRow("Web browser:", browser);
  return page;
}

// Must run before the dialog is shown, as the constructor does not read the settings. The main
// window may be null; the item size and the tools switch then come from the settings and not from
// what the window shows.
void TMyPrefsDialog::MySetup(TForm1* AMainWindow) {
  MainWindow = AMainWindow;
  TimeScaleCombo->setCurrentIndex(Settings.TimeScale);
  // This number is not clamped, unlike those of the Web page. A stored interval outside 1 to 100
  // is shown as it is, and OK refuses it until it is changed.
  TimeUnitSpin->SetNumber(Settings.TimeUnit);
  IgnoreHeaderCheck->setChecked(Settings.IgnoreHeaderChanges);
  ItemSize_ComboBox->setCurrentIndex(MainWindow ? MainWindow->GetMyOutlineOptions() : Settings.ItemSize);
  DblClickCombo->setCurrentIndex(Settings.DoubleClick);
  // Asks whether the panel would show if the main window did, so a hidden main window does not
  // make the panel look switched off.
  OutlineShowTools_CheckBox->setChecked(MainWindow ? MainWindow->OutlineToolPanel->isVisibleTo(MainWindow)
                                                   : Settings.ShowTools);
  DeleteItemCheck->setChecked(Settings.DeleteItemConfirm);
  DeleteFolderCheck->setChecked(Settings.DeleteFolderConfirm);
  AutoRetrieveCheck->setChecked(Settings.AutoOn);
  MaxConnectSpin->SetNumber(Settings.MaxRetrievalLevel);
  StartupLoadPathEdit->setText(Settings.LoadPath);
  ProxyHTTPportEdit->setText(QString::number(Settings.portHTTP));
  proxyHttpHostEdit->setText(Settings.hostHTTP);
  for (const auto& [setting, control] : WebControls) {
    // A settings file can hold any number. A stored MaxPerHost of 50 is shown as 10, and a
    // negative choice becomes the first entry instead of an empty combo box.
    const int value = std::clamp(setting.Get(), setting.Min, setting.Max);
    if (auto* combo = qobject_cast<QComboBox*>(control))
      combo->setCurrentIndex(value);
    else if (auto* check = qobject_cast<QCheckBox*>(control))
      check->setChecked(value != 0);
    else if (auto* field = qobject_cast<TNumberField*>(control))
      field->SetNumber(value);
  }
  CAFileEdit->setText(Settings.CAFile);
  BrowserPathEdit->setText(Settings.BrowserPath);
}

void TMyPrefsDialog::OKBtnClick() {
  // A number out of range is refused before anything is written.
  if (!NumbersHold()) return;
  // One writer serves the whole save, so that its Failed flag covers all the writes when it is
  // looked at near the end.
  TSettingsWriter write;
  Settings.ItemSize = static_cast<qint16>(ItemSize_ComboBox->currentIndex());
  write.Integer("Outline", "ItemSize", Settings.ItemSize);
  Settings.DoubleClick = static_cast<qint16>(DblClickCombo->currentIndex());
  write.Integer("Outline", "DoubleClick", Settings.DoubleClick);
  write.Bool("Outline", "ShowTools", OutlineShowTools_CheckBox->isChecked());
  Settings.DeleteItemConfirm = DeleteItemCheck->isChecked();
  write.Bool("Outline", "DeleteItemConfirm", Settings.DeleteItemConfirm);
  Settings.DeleteFolderConfirm = DeleteFolderCheck->isChecked();
  write.Bool("Outline", "DeleteFolderConfirm", Settings.DeleteFolderConfirm);

  // A port that cannot be read does not stop the save: 80 is used and written, the rest is saved
  // as well, and the dialog stays open because port is still empty at the end.
  const std::optional<qint16> port = ProxyPortFromText(ProxyHTTPportEdit->text());
  Settings.portHTTP = port.value_or(80);
  if (!port) ReportMessage("Please check the HTTP proxy port: it is not a valid number.");
  write.Integer("Proxies", "portHTTP", Settings.portHTTP);
  Settings.hostHTTP = proxyHttpHostEdit->text();
  write.String("Proxies", "hostHTTP", Settings.hostHTTP);

  // The number can be taken without a test because NumbersHold has passed; the same goes for the
  // interval and the fields of the Web page.
  Settings.MaxRetrievalLevel = static_cast<qint16>(*MaxConnectSpin->Number());
  write.Integer("Retrieve", "MaxRetrievalLevel", Settings.MaxRetrievalLevel);
  Settings.TimeScale = static_cast<qint16>(TimeScaleCombo->currentIndex());
  write.Integer("Retrieve", "TimeScale", Settings.TimeScale);
  Settings.TimeUnit = static_cast<qint16>(*TimeUnitSpin->Number());
  write.Integer("Retrieve", "TimeUnit", Settings.TimeUnit);
  Settings.IgnoreHeaderChanges = IgnoreHeaderCheck->isChecked();
  write.Bool("Retrieve", "IgnoreHeaderChanges", Settings.IgnoreHeaderChanges);
  Settings.LoadPath = StartupLoadPathEdit->text();
  write.String("Startup", "LoadPath", Settings.LoadPath);
  Settings.AutoOn = AutoRetrieveCheck->isChecked();
  write.Bool("Retrieve", "AutoOn", Settings.AutoOn);
  // Each control is turned back into an int by its kind: the index of a choice, 1 or 0 for a
  // switch, or the number typed. With "The text a reader sees" chosen, CompareMode is set to 1 and
  // written as 1.
  for (const auto& [setting, control] : WebControls) {
    int value = 0;
    if (auto* combo = qobject_cast<QComboBox*>(control))
      value = combo->currentIndex();
    else if (auto* check = qobject_cast<QCheckBox*>(control))
      value = check->isChecked() ? 1 : 0;
    else if (auto* field = qobject_cast<TNumberField*>(control))
      value = *field->Number();
    setting.Set(value);
    write.Integer(setting.Section, setting.Key, value);
  }
  // Blanks around a pasted path would become part of the file name, so they are cut off here and
  // from the browser path below.
  Settings.CAFile = CAFileEdit->text().trimmed();
  write.String("Retrieve", "CAFile", Settings.CAFile);
  Settings.BrowserPath = BrowserPathEdit->text().trimmed();
  write.String("Browser", "BrowserPath", Settings.BrowserPath);
  // A browser picked here ends the refusal start-up remembers.
  if (!Settings.BrowserPath.isEmpty() && Settings.BrowserDeclined) {
    // An empty path leaves the remembered refusal alone, and the key is written only when there is
    // a refusal to end.
    Settings.BrowserDeclined = false;
    write.Bool("Browser", "BrowserDeclined", false);
  }

  // Goes through all top-level windows, not just the one that opened the dialog, so every open
  // main window takes on the new item size and tools panel. Other kinds of window fail the cast
  // and are passed over.
  for (QWidget* window : QApplication::topLevelWidgets()) {
    auto* form = qobject_cast<TForm1*>(window);
    if (!form) continue;
    form->SetMyOutlineOptions(Settings.ItemSize);
    form->MnuOutlineTools->setChecked(OutlineShowTools_CheckBox->isChecked());
    form->OutlineToolPanel->setVisible(OutlineShowTools_CheckBox->isChecked());
  }
  // The values are in force either way; a file that refused them keeps the dialog open for another try.
  if (write.Failed)
    ReportMessage("Could not save the preferences in " + SettingsFileName() +
                  ". The folder may be missing, read-only or full.");
  // Closes only when the port could be read and every write succeeded. Otherwise the dialog stays
  // open with its contents, and pressing OK again saves everything once more.
  if (port && !write.Failed) accept();
}

// The controls are copied to the settings only by OK, so there is nothing to undo here. After an
// OK that left the dialog open, though, the values it saved stay in force.
void TMyPrefsDialog::CancelBtnClick() {
  reject();
}

void TMyPrefsDialog::StartupLoadBrowseButtonClick() {
  TFileDialogSpec spec;
  // Only the name offered to the file dialog is cut to 79 characters; the path in the field stays
  // whole unless another file is chosen.
  spec.FileName = StartupLoadPathEdit->text().left(LoadPathDialogMax);
  spec.Filter = ApplicationTitle + " Files (*.PMO)|*.PMO|Web Bookmarks (*.HTM)|*.HTM;*.HTML";
  spec.Title = "Which file would you like " + ApplicationTitle + " to open each time it starts?";
  spec.MustExist = true;
  const QString chosen = Dialogs().OpenFileName(spec);
  // An empty answer means no file was chosen and leaves the field as it was. A chosen path is made
  // absolute, so it does not depend on the folder the program is next started from.
  if (!chosen.isEmpty()) StartupLoadPathEdit->setText(QFileInfo(chosen).absoluteFilePath());
}

// Changes the field alone; the settings take the path when OK is pressed, as with the other two
// Browse buttons.
void TMyPrefsDialog::CAFileBrowseButtonClick() {
  TFileDialogSpec spec;
  spec.FileName = CAFileEdit->text();
  spec.Filter = "Certificates (*.pem)|*.pem;*.crt";
  spec.Title = "Which certificates should " + ApplicationTitle + " trust beside the system's?";
  spec.MustExist = true;
  const QString chosen = Dialogs().OpenFileName(spec);
  if (!chosen.isEmpty()) CAFileEdit->setText(QFileInfo(chosen).absoluteFilePath());
}

void TMyPrefsDialog::BrowserPathBrowseButtonClick() {
  // The dialog's details come from BrowserFileSpec, which gets the path trimmed just as OK would
  // save it.
  const QString chosen = Dialogs().OpenFileName(BrowserFileSpec(BrowserPathEdit->text().trimmed()));
  if (!chosen.isEmpty()) BrowserPathEdit->setText(QFileInfo(chosen).absoluteFilePath());
}

// Blocks until the dialog closes and returns nothing, because OKBtnClick has by then put the new
// values in force itself.
void ShowPreferences(TForm1* MainWindow) {
  TMyPrefsDialog dialog(MainWindow);
  dialog.MySetup(MainWindow);
  dialog.exec();
}
