/*
 * Drives the preferences dialog through its widgets and checks what reaches the settings file, the
 * Settings global and the main window. A TPrefsFixture writes the file, loads it and shows a
 * window; the dialog is made later, by Open(), so a test can first alter the file, Settings or the
 * window. Widgets are then changed directly and buttons pressed with mouse events, which run their
 * handlers before the next line. Message boxes and file choosers do not block: the test home
 * records them, and a chooser takes its answer from a queue that has to be filled before the
 * click.
 */
#include "viewers/prefs.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "app/inifile.h"
#include "app/settings.h"
#include "cache/cacheindex.h"
#include "mainwindow/mainform.h"
#include "mainwindow/outlinecontrol.h"
#include "testsupport.h"
#include "viewers/numberfield.h"

namespace {

// A settled installation with every key of the dialog set away from its default, a main window, and the
// dialog set up from both.
struct TPrefsFixture {
  // Members are destroyed in reverse order, so the dialog goes before the form it was given and
  // the home outlives both.
  TTestHome Home{false};
  std::unique_ptr<TForm1> Form;
  std::unique_ptr<TMyPrefsDialog> Dialog;

  // The file has to be written before LoadSettings() reads it, and the form comes last because it
  // takes its outline size from what was loaded: ItemSize=4 is what GetMyOutlineOptions() returns
  // in the Cancel test.
  TPrefsFixture() {
    WriteSettledSettings(
        Home,
        "[Outline]\r\nItemSize=4\r\nShowTools=1\r\nDoubleClick=2\r\nDeleteItemConfirm=0\r\n"
        "DeleteFolderConfirm=1\r\n[Retrieve]\r\nMaxRetrievalLevel=7\r\nTimeScale=2\r\n"
        "TimeUnit=45\r\nAutoOn=1\r\nIgnoreHeaderChanges=0\r\n[Proxies]\r\nhostHTTP=cache.local\r\n"
        "portHTTP=3128\r\n[Startup]\r\nLoadPath=/home/me/watch.pmo\r\n");
    LoadSettings();
    EnsureCacheIndex();
    Form = std::make_unique<TForm1>();
    Form->show();
  }
  // Kept apart from the constructor because MySetup() fills the controls from the state at this
  // moment. Changes a test makes to Settings or the window must come before this call to be seen
  // in the dialog.
  void Open() {
    Dialog = std::make_unique<TMyPrefsDialog>(Form.get());
    Dialog->MySetup(Form.get());
    Dialog->show();
  }
  // Builds a new reader on every call, so a test that calls it after OK does not look at values
  // read earlier.
  TIniFile Ini() const { return TIniFile(SettingsFileName()); }
};

TEST(Prefs, SetupLoadsTheSettingsAndTheWindowsCurrentLook) {
  TPrefsFixture f;
  // The window's own state wins over what the file says.
  f.Form->SetMyOutlineOptions(1);
  // setChecked() does not emit triggered(), so the click handler is called by hand in the next
  // line.
  f.Form->MnuOutlineTools->setChecked(false);
  f.Form->OutlineTools1Click();
  f.Open();
  TMyPrefsDialog& d = *f.Dialog;
  // The file holds ItemSize=4 and ShowTools=1, while the window was just set to size 1 and no
  // tools. "Small" is the entry at index 1, so both values come from the window.
  EXPECT_EQ(d.ItemSize_ComboBox->currentText(), "Small");
  EXPECT_FALSE(d.OutlineShowTools_CheckBox->isChecked());
  // The file's numbers are list indexes: TimeScale=2 selects "Hours", and DoubleClick=2 selects
  // "Edit the Item" below.
  EXPECT_EQ(d.TimeScaleCombo->currentText(), "Hours");
  EXPECT_EQ(d.TimeUnitSpin->text(), "45");
  EXPECT_FALSE(d.IgnoreHeaderCheck->isChecked());
  EXPECT_EQ(d.DblClickCombo->currentText(), "Edit the Item");
  EXPECT_FALSE(d.DeleteItemCheck->isChecked());
  EXPECT_TRUE(d.DeleteFolderCheck->isChecked());
  EXPECT_TRUE(d.AutoRetrieveCheck->isChecked());
  EXPECT_EQ(d.MaxConnectSpin->text(), "7");
  EXPECT_EQ(d.StartupLoadPathEdit->text(), "/home/me/watch.pmo");
  EXPECT_EQ(d.ProxyHTTPportEdit->text(), "3128");
  EXPECT_EQ(d.proxyHttpHostEdit->text(), "cache.local");
  EXPECT_EQ(d.TabbedNotebook1->count(), 5);
  // The pages are looked up by caption, so their order is not fixed here. With the count of five
  // above, finding these five different captions also rules out a further page.
  for (const char* page : {"Startup", "Retrieve", "Outline", "Proxies", "Web"}) {
    bool found = false;
    for (int i = 0; i < d.TabbedNotebook1->count(); ++i) found |= d.TabbedNotebook1->tabText(i) == page;
    EXPECT_TRUE(found) << page;
  }
}

// Each control gets a value other than the one the fixture loaded (size 4 becomes 5, interval 45
// becomes 12, and so on), so a key that OK left out would still hold its old value and fail the
// comparison.
TEST(Prefs, OKWritesEveryKeyAndAppliesTheLookToTheWindowAtOnce) {
  TPrefsFixture f;
  f.Open();
  TMyPrefsDialog& d = *f.Dialog;
  d.ItemSize_ComboBox->setCurrentIndex(5);  // Gigantic
  d.DblClickCombo->setCurrentIndex(3);
  d.OutlineShowTools_CheckBox->setChecked(false);
  d.DeleteItemCheck->setChecked(true);
  d.DeleteFolderCheck->setChecked(false);
  // Blanks around the port are dropped, giving 8080, while those around the host in the next line
  // are kept.
  d.ProxyHTTPportEdit->setText(" 8080 ");
  d.proxyHttpHostEdit->setText(" spaced.host ");
  d.MaxConnectSpin->setText("3");
  d.TimeScaleCombo->setCurrentIndex(0);  // Seconds: the list index
  d.TimeUnitSpin->setText("12");
  d.IgnoreHeaderCheck->setChecked(true);
  d.StartupLoadPathEdit->setText("/tmp/other.htm");
  d.AutoRetrieveCheck->setChecked(false);
  QTest::mouseClick(d.OKBtn, Qt::LeftButton);

  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_FALSE(d.isVisible());
  const TIniFile ini = f.Ini();
  const struct {
    const char* Section;
    const char* Key;
    const char* Value;
  } written[] = {{"Outline", "ItemSize", "5"},
                 {"Outline", "DoubleClick", "3"},
                 {"Outline", "ShowTools", "0"},
                 {"Outline", "DeleteItemConfirm", "1"},
                 {"Outline", "DeleteFolderConfirm", "0"},
                 {"Proxies", "portHTTP", "8080"},
                 {"Retrieve", "MaxRetrievalLevel", "3"},
                 {"Retrieve", "TimeScale", "0"},
                 {"Retrieve", "TimeUnit", "12"},
                 {"Retrieve", "IgnoreHeaderChanges", "1"},
                 {"Startup", "LoadPath", "/tmp/other.htm"},
                 {"Retrieve", "AutoOn", "0"}};
  // "?" is no expected value, so a key absent from the file fails here instead of passing by its
  // default.
  for (const auto& w : written) EXPECT_EQ(ini.ReadString(w.Section, w.Key, "?"), w.Value) << w.Key;
  EXPECT_EQ(Settings.portHTTP, 8080);
  // The host goes to the file as typed.
  EXPECT_TRUE(ReadFileBytes(SettingsFileName()).contains("\r\nhostHTTP= spaced.host \r\n"));
  EXPECT_EQ(Settings.hostHTTP, " spaced.host ");
  EXPECT_EQ(Settings.TimeScale, 0);
  EXPECT_EQ(f.Form->GetMyOutlineOptions(), 5);
  EXPECT_FALSE(f.Form->OutlineToolPanel->isVisible());
  EXPECT_FALSE(f.Form->MnuOutlineTools->isChecked());
  // A successful OK opens no dialog of any kind, not just no error message.
  EXPECT_TRUE(f.Home.Dialogs().Shown.empty());
}

// The port is treated unlike the number fields tested further down. A bad one does not stop the
// saving: 80 is stored in its place, the other keys are written, and only then does the dialog
// stay open with a message.
TEST(Prefs, ABadPortIsWrittenAsEightyAndKeepsTheDialogOpenWithTheRestSaved) {
  // The texts cover a trailing letter, a number above 65535, a negative one and characters that
  // are no digits. Each gets its own fixture, so the port starts at 3128 and the message list
  // starts empty.
  for (const char* port : {"80x", "", "70000", "-1", "\t \x01"}) {
    TPrefsFixture f;
    f.Open();
    f.Dialog->ProxyHTTPportEdit->setText(port);
    // Changes the interval from 45 to 9 to show that a key unrelated to the port is still saved.
    f.Dialog->TimeUnitSpin->setText("9");
    QTest::mouseClick(f.Dialog->OKBtn, Qt::LeftButton);
    EXPECT_TRUE(f.Dialog->isVisible()) << port;
    EXPECT_EQ(f.Home.Dialogs().Texts("message"),
              QStringList{"Please check the HTTP proxy port: it is not a valid number."});
    EXPECT_EQ(f.Ini().ReadInteger("Proxies", "portHTTP", 0), 80) << port;
    EXPECT_EQ(f.Ini().ReadInteger("Retrieve", "TimeUnit", 0), 9) << port;
    EXPECT_EQ(Settings.portHTTP, 80);
  }
}

TEST(Prefs, CancelAfterChangesWritesNothing) {
  TPrefsFixture f;
  // Read before the dialog opens, so a write during setup would be noticed as well as one on
  // Cancel.
  const QByteArray before = ReadFileBytes(SettingsFileName());
  f.Open();
  f.Dialog->ItemSize_ComboBox->setCurrentIndex(0);
  f.Dialog->ProxyHTTPportEdit->setText("1");
  f.Dialog->AutoRetrieveCheck->setChecked(false);
  QTest::mouseClick(f.Dialog->CancelBtn, Qt::LeftButton);
  EXPECT_EQ(f.Dialog->result(), QDialog::Rejected);
  EXPECT_EQ(ReadFileBytes(SettingsFileName()), before);
  // The port, the AutoOn flag and the outline size still have the fixture's values 3128, 1 and 4.
  // What is chosen in the dialog therefore does not touch Settings or the window ahead of OK.
  EXPECT_EQ(Settings.portHTTP, 3128);
  EXPECT_TRUE(Settings.AutoOn);
  EXPECT_EQ(f.Form->GetMyOutlineOptions(), 4);
}

// Number fields are checked before the first write, so one bad value holds back the whole dialog.
// Many cases sit one step outside a limit, such as 11 for 1 to 10, 101 for 1 to 100 and 49999 for
// a minimum of 50000. The last has twenty digits, more than a 64-bit integer holds, and must still
// get the range message.
TEST(Prefs, ANumberOutOfItsRangeIsRefusedAndNothingIsWritten) {
  const struct {
    const char* Field;
    const char* Typed;
    const char* Message;
  } cases[] = {
      {"MaxConnectSpin", "11", "Maximum connections must be between 1 and 10."},
      {"MaxConnectSpin", "", "Maximum connections must be between 1 and 10."},
      {"TimeUnitSpin", "0", "The retrieval interval must be between 1 and 100."},
      {"TimeUnitSpin", "101", "The retrieval interval must be between 1 and 100."},
      {"TimeoutSecondsSpin", "5000", "Give up on a silent server must be between 0 and 3600."},
      {"MaxSecondsSpin", "86401", "Give up on any retrieval must be between 0 and 86400."},
      {"MaxPageSizeSpin", "49999", "Largest page must be between 50000 and 100000000."},
      {"MaxPerHostSpin", "999", "Connections to one server must be between 1 and 10."},
      {"BatchIdleSecondsSpin", "9", "A batch run without progress must be between 10 and 86400."},
      {"KeepCopiesSpin", "12", "Copies kept must be between 1 and 10."},
      {"DebugPortSpin", "70000", "Debug port must be between 1024 and 65535."},
      {"DebugPortSpin", "99999999999999999999", "Debug port must be between 1024 and 65535."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Field) + " " + c.Typed);
    TPrefsFixture f;
    const QByteArray before = ReadFileBytes(SettingsFileName());
    // A copy, because Settings is a global that a wrong OK would change in place.
    const TSettings settingsBefore = Settings;
    f.Open();
    TMyPrefsDialog& d = *f.Dialog;
    // QApplication::focusWidget() reports a widget of the active window, so without this the focus
    // check at the end of the loop could not succeed.
    QApplication::setActiveWindow(&d);
    // Another page is in front, and other fields changed too: none of it may reach the file.
    d.TabbedNotebook1->setCurrentIndex(0);
    d.AutoRetrieveCheck->setChecked(false);
    auto* field = d.findChild<TNumberField*>(c.Field);
    // The name in the table must match the widget's object name. A mismatch ends the whole test
    // here, including the cases still to come.
    ASSERT_NE(field, nullptr);
    field->setText(c.Typed);
    QTest::mouseClick(d.OKBtn, Qt::LeftButton);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(f.Home.Dialogs().Texts("message"), QStringList{c.Message});
    EXPECT_EQ(ReadFileBytes(SettingsFileName()), before);
    EXPECT_EQ(Settings.AutoOn, settingsBefore.AutoOn);
    EXPECT_EQ(Settings.KeepCopies, settingsBefore.KeepCopies);
    // The field is shown and selected, its text as typed.
    EXPECT_TRUE(d.TabbedNotebook1->currentWidget()->isAncestorOf(field));
    EXPECT_EQ(QApplication::focusWidget(), field);
    // The refused text is left selected as a whole, so the next key typed replaces it.
    EXPECT_EQ(field->selectedText(), c.Typed);
  }
}

TEST(Prefs, DigitsTypedPastTheMaximumStayAsTyped) {
  TPrefsFixture f;
  f.Open();
  auto* field = f.Dialog->findChild<TNumberField*>("MaxPerHostSpin");
  field->clear();
  // The letter is dropped, but the third digit is accepted although 999 is far above the limit of
  // 10. The field filters characters while typing and leaves the range to the check on OK.
  QTest::keyClicks(field, "9x99");
  EXPECT_EQ(field->text(), "999");
  QTest::mouseClick(f.Dialog->OKBtn, Qt::LeftButton);
  EXPECT_EQ(f.Home.Dialogs().Texts("message"),
            QStringList{"Connections to one server must be between 1 and 10."});
  // The same dialog is used again: after a refusal the value can be corrected and OK then saves
  // it.
  field->setText("9");
  QTest::mouseClick(f.Dialog->OKBtn, Qt::LeftButton);
  EXPECT_EQ(f.Dialog->result(), QDialog::Accepted);
  EXPECT_EQ(f.Ini().ReadInteger("Retrieve", "MaxPerHost", 0), 9);
}

TEST(Prefs, LeavingAFieldOutOfRangeForAnotherRefusesItButOKAndCancelDoNot) {
  TPrefsFixture f;
  f.Open();
  TMyPrefsDialog& d = *f.Dialog;
  QApplication::setActiveWindow(&d);
  // A widget on a hidden page cannot take the focus at once, so the page with both fields is
  // brought to the front first.
  d.TabbedNotebook1->setCurrentIndex(4);
  auto* copies = d.findChild<TNumberField*>("KeepCopiesSpin");
  copies->setFocus();
  copies->selectAll();
  QTest::keyClicks(copies, "12");
  d.findChild<TNumberField*>("MaxPerHostSpin")->setFocus();
  // Lets everything the focus change has posted run before the message and the focus are checked.
  QCoreApplication::processEvents();
  EXPECT_EQ(f.Home.Dialogs().Texts("message"), QStringList{"Copies kept must be between 1 and 10."});
  EXPECT_EQ(QApplication::focusWidget(), copies);

  // Leaving for Cancel closes the dialog without a word.
  QTest::keyClicks(copies, "5");
  d.CancelBtn->setFocus();
  QCoreApplication::processEvents();
  QTest::mouseClick(d.CancelBtn, Qt::LeftButton);
  // The one message is the refusal from above; leaving for Cancel added none.
  EXPECT_EQ(f.Home.Dialogs().Texts("message").size(), 1);
  EXPECT_EQ(d.result(), QDialog::Rejected);
}

TEST(Prefs, BrowseOffersDocumentsAndBookmarksAndTakesTheFullPath) {
  TPrefsFixture f;
  f.Open();
  f.Dialog->StartupLoadPathEdit->setText(QString(100, 'x'));
  // Queued before the click because the chooser opens and returns within it.
  f.Home.Dialogs().FileNames.push_back(f.Home.Path("start.pmo"));
  QTest::mouseClick(f.Dialog->StartupLoadBrowseButton, Qt::LeftButton);
  const auto& shown = f.Home.Dialogs().Shown.at(0);
  EXPECT_EQ(shown.Text, "Which file would you like Pagemole to open each time it starts?");
  // The filter is a list of captions and patterns separated by bars. The second pattern also
  // admits *.HTML, which its caption does not mention.
  EXPECT_EQ(shown.Spec.Filter, "Pagemole Files (*.PMO)|*.PMO|Web Bookmarks (*.HTM)|*.HTM;*.HTML");
  // The chooser starts with the text of the field cut to 79 characters: of the 100 typed, the
  // first 79 arrive.
  EXPECT_EQ(shown.Spec.FileName, QString(79, 'x'));
  EXPECT_EQ(f.Dialog->StartupLoadPathEdit->text(), f.Home.Path("start.pmo"));
  // Nothing is written before OK.
  EXPECT_EQ(f.Ini().ReadString("Startup", "LoadPath", ""), "/home/me/watch.pmo");
}

TEST(Prefs, ASettingsFileThatCannotBeWrittenIsSaidAndTheDialogStaysOpen) {
  TPrefsFixture f;
  f.Open();
  // A folder where the file should be: no write can replace it.
  QFile::remove(SettingsFileName());
  // mkpath() cannot make a folder where a file of that name stands, which is why the file is
  // removed first.
  ASSERT_TRUE(QDir().mkpath(SettingsFileName()));
  QTest::mouseClick(f.Dialog->OKBtn, Qt::LeftButton);
  EXPECT_TRUE(f.Dialog->isVisible());
  const QStringList texts = f.Home.Dialogs().Texts("message");
  // Stops the test before texts[0] is read from an empty list.
  ASSERT_EQ(texts.size(), 1);
  EXPECT_TRUE(texts[0].startsWith("Could not save the preferences in ")) << texts[0].toStdString();
}

TEST(Prefs, TheWebPageShowsTheSettingsOfTodaysWebAndOKWritesThemBack) {
  TPrefsFixture f;
  TIniFile(SettingsFileName()).WriteString("Retrieve", "CAFile", "/etc/ssl/private-roots.pem");
  LoadSettings();
  // These four are set in memory after the load, so that the load cannot replace them. The file
  // does not get them until OK.
  Settings.TimeoutSeconds = 30;
  Settings.CompareMode = 1;
  Settings.DebugPort = 40000;  // above 32767: no 16-bit cut on the way
  Settings.OnChange = false;
  f.Open();
  TMyPrefsDialog& d = *f.Dialog;
  EXPECT_EQ(d.findChild<TNumberField*>("TimeoutSecondsSpin")->text(), "30");
  // CompareMode is the index into this list, so 1 selects the second entry.
  EXPECT_EQ(d.findChild<QComboBox*>("CompareModeCombo")->currentText(), "The text a reader sees");
  EXPECT_EQ(d.findChild<TNumberField*>("DebugPortSpin")->text(), "40000");
  EXPECT_FALSE(d.findChild<QCheckBox*>("OnChangeCheck")->isChecked());
  EXPECT_EQ(d.CAFileEdit->text(), "/etc/ssl/private-roots.pem");

  d.findChild<TNumberField*>("MaxPageSizeSpin")->setText("50000");
  d.findChild<TNumberField*>("MaxPerHostSpin")->setText("2");
  d.findChild<QCheckBox*>("FollowRedirectsCheck")->setChecked(false);
  d.findChild<QCheckBox*>("IgnoreDatesCheck")->setChecked(true);
  d.findChild<QComboBox*>("CompareModeCombo")->setCurrentIndex(0);
  d.findChild<TNumberField*>("BatchIdleSecondsSpin")->setText("600");
  d.findChild<TNumberField*>("KeepCopiesSpin")->setText("5");
  d.findChild<TNumberField*>("MaxSecondsSpin")->setText("90");
  d.findChild<QCheckBox*>("AcceptCompressedCheck")->setChecked(true);
  d.CAFileEdit->setText("");
  QTest::mouseClick(d.OKBtn, Qt::LeftButton);
  ASSERT_EQ(d.result(), QDialog::Accepted);

  // The table also holds fields nobody touched in the dialog: the timeout of 30, the port 40000
  // and OnChange were set in memory only. OK has to write these too, not just what was edited.
  const TIniFile ini = f.Ini();
  const struct {
    const char* Section;
    const char* Key;
    const char* Value;
  } written[] = {{"Retrieve", "TimeoutSeconds", "30"},
                 {"Retrieve", "MaxPageSize", "50000"},
                 {"Retrieve", "MaxPerHost", "2"},
                 {"Retrieve", "FollowRedirects", "0"},
                 {"Retrieve", "ConditionalRequests", "1"},
                 {"Retrieve", "BatchIdleSeconds", "600"},
                 {"Retrieve", "KeepCopies", "5"},
                 {"Retrieve", "MaxSeconds", "90"},
                 {"Retrieve", "AcceptCompressed", "1"},
                 {"Retrieve", "CompareMode", "0"},
                 {"Retrieve", "IgnoreDates", "1"},
                 {"Browser", "DebugPort", "40000"},
                 {"Notify", "OnChange", "0"},
                 {"Retrieve", "CAFile", ""}};
  for (const auto& w : written) EXPECT_EQ(ini.ReadString(w.Section, w.Key, "?"), w.Value) << w.Key;
  // What the next start reads is what the dialog showed.
  LoadSettings();
  EXPECT_EQ(Settings.MaxPageSize, 50000);
  EXPECT_EQ(Settings.MaxPerHost, 2);
  EXPECT_FALSE(Settings.FollowRedirects);
  EXPECT_EQ(Settings.DebugPort, 40000);
  EXPECT_TRUE(Settings.CAFile.isEmpty());
}

TEST(Prefs, TheCertificateBundleIsPickedByItsFullPath) {
  TPrefsFixture f;
  f.Open();
  f.Home.Dialogs().FileNames.push_back(f.Home.Path("roots.pem"));
  QTest::mouseClick(f.Dialog->CAFileBrowseButton, Qt::LeftButton);
  // The caption names *.pem, but files ending in .crt are offered as well.
  EXPECT_EQ(f.Home.Dialogs().Shown.at(0).Spec.Filter, "Certificates (*.pem)|*.pem;*.crt");
  EXPECT_EQ(f.Dialog->CAFileEdit->text(), f.Home.Path("roots.pem"));
}

}  // namespace

namespace {

TEST(Prefs, TheBrowserIsPickedWithAChooserAndEndsARefusal) {
  TPrefsFixture f;
  // Stores an earlier refusal to name a browser, and the reload brings it into Settings before the
  // dialog opens.
  TIniFile(SettingsFileName()).WriteString("Browser", "BrowserDeclined", "1");
  LoadSettings();
  f.Open();
  // This path is not set in the test or the fixture's text, so it comes with the settled settings
  // of the test home.
  EXPECT_EQ(f.Dialog->BrowserPathEdit->text(), "/usr/bin/true");
  f.Home.Dialogs().FileNames.push_back(f.Home.Path("browser"));
  QTest::mouseClick(f.Dialog->BrowserPathBrowseButton, Qt::LeftButton);
  const auto& shown = f.Home.Dialogs().Shown.at(0);
  EXPECT_EQ(shown.Text, "Please Locate Your Netscape Browser");
  EXPECT_TRUE(shown.Spec.ExecutablesOnly);
  // The chooser starts in the folder of the present browser: /usr/bin from /usr/bin/true.
  EXPECT_EQ(shown.Spec.InitialDir, "/usr/bin");
  EXPECT_EQ(f.Dialog->BrowserPathEdit->text(), f.Home.Path("browser"));
  QTest::mouseClick(f.Dialog->OKBtn, Qt::LeftButton);
  EXPECT_EQ(f.Ini().ReadString("Browser", "BrowserPath", ""), f.Home.Path("browser"));
  // The default is 1, so the key must really be written as 0; removing it from the file would fail
  // here.
  EXPECT_EQ(f.Ini().ReadInteger("Browser", "BrowserDeclined", 1), 0);
  EXPECT_FALSE(Settings.BrowserDeclined);
}

}  // namespace
