#include "viewers/prefs.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "app/inifile.h"
#include "app/settings.h"
#include "cache/cacheindex.h"
#include "mainwindow/mainform.h"
#include "mainwindow/outlinecontrol.h"
#include "testsupport.h"

namespace {

// A settled installation with every key of the dialog set away from its default, a main window, and the
// dialog set up from both.
struct TPrefsFixture {
  TTestHome Home{false};
  std::unique_ptr<TForm1> Form;
  std::unique_ptr<TMyPrefsDialog> Dialog;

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
  void Open() {
    Dialog = std::make_unique<TMyPrefsDialog>(Form.get());
    Dialog->MySetup(Form.get());
    Dialog->show();
  }
  TIniFile Ini() const { return TIniFile(SettingsFileName()); }
};

TEST(Prefs, SetupLoadsTheSettingsAndTheWindowsCurrentLook) {
  TPrefsFixture f;
  // The window's own state wins over what the file says.
  f.Form->SetMyOutlineOptions(1);
  f.Form->MnuOutlineTools->setChecked(false);
  f.Form->OutlineTools1Click();
  f.Open();
  TMyPrefsDialog& d = *f.Dialog;
  EXPECT_EQ(d.ItemSize_ComboBox->currentText(), "Small");
  EXPECT_FALSE(d.OutlineShowTools_CheckBox->isChecked());
  EXPECT_EQ(d.TimeScaleCombo->currentText(), "Hours");
  EXPECT_EQ(d.TimeUnitSpin->value(), 45);
  EXPECT_FALSE(d.IgnoreHeaderCheck->isChecked());
  EXPECT_EQ(d.DblClickCombo->currentText(), "Edit the Item");
  EXPECT_FALSE(d.DeleteItemCheck->isChecked());
  EXPECT_TRUE(d.DeleteFolderCheck->isChecked());
  EXPECT_TRUE(d.AutoRetrieveCheck->isChecked());
  EXPECT_EQ(d.MaxConnectSpin->value(), 7);
  EXPECT_EQ(d.StartupLoadPathEdit->text(), "/home/me/watch.pmo");
  EXPECT_EQ(d.ProxyHTTPportEdit->text(), "3128");
  EXPECT_EQ(d.proxyHttpHostEdit->text(), "cache.local");
  EXPECT_EQ(d.TabbedNotebook1->count(), 5);
  for (const char* page : {"Startup", "Retrieve", "Outline", "Proxies", "Web"}) {
    bool found = false;
    for (int i = 0; i < d.TabbedNotebook1->count(); ++i) found |= d.TabbedNotebook1->tabText(i) == page;
    EXPECT_TRUE(found) << page;
  }
}

TEST(Prefs, OKWritesEveryKeyAndAppliesTheLookToTheWindowAtOnce) {
  TPrefsFixture f;
  f.Open();
  TMyPrefsDialog& d = *f.Dialog;
  d.ItemSize_ComboBox->setCurrentIndex(5);  // Gigantic
  d.DblClickCombo->setCurrentIndex(3);
  d.OutlineShowTools_CheckBox->setChecked(false);
  d.DeleteItemCheck->setChecked(true);
  d.DeleteFolderCheck->setChecked(false);
  d.ProxyHTTPportEdit->setText(" 8080 ");
  d.proxyHttpHostEdit->setText(" spaced.host ");
  d.MaxConnectSpin->setValue(3);
  d.TimeScaleCombo->setCurrentIndex(0);  // Seconds: the list index
  d.TimeUnitSpin->setValue(12);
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
  for (const auto& w : written) EXPECT_EQ(ini.ReadString(w.Section, w.Key, "?"), w.Value) << w.Key;
  EXPECT_EQ(Settings.portHTTP, 8080);
  // The host goes to the file as typed.
  EXPECT_TRUE(ReadFileBytes(SettingsFileName()).contains("\r\nhostHTTP= spaced.host \r\n"));
  EXPECT_EQ(Settings.hostHTTP, " spaced.host ");
  EXPECT_EQ(Settings.TimeScale, 0);
  EXPECT_EQ(f.Form->GetMyOutlineOptions(), 5);
  EXPECT_FALSE(f.Form->OutlineToolPanel->isVisible());
  EXPECT_FALSE(f.Form->MnuOutlineTools->isChecked());
  EXPECT_TRUE(f.Home.Dialogs().Shown.empty());
}

TEST(Prefs, ABadPortIsWrittenAsEightyAndKeepsTheDialogOpenWithTheRestSaved) {
  for (const char* port : {"80x", "", "70000", "-1", "\t \x01"}) {
    TPrefsFixture f;
    f.Open();
    f.Dialog->ProxyHTTPportEdit->setText(port);
    f.Dialog->TimeUnitSpin->setValue(9);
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
  const QByteArray before = ReadFileBytes(SettingsFileName());
  f.Open();
  f.Dialog->ItemSize_ComboBox->setCurrentIndex(0);
  f.Dialog->ProxyHTTPportEdit->setText("1");
  f.Dialog->AutoRetrieveCheck->setChecked(false);
  QTest::mouseClick(f.Dialog->CancelBtn, Qt::LeftButton);
  EXPECT_EQ(f.Dialog->result(), QDialog::Rejected);
  EXPECT_EQ(ReadFileBytes(SettingsFileName()), before);
  EXPECT_EQ(Settings.portHTTP, 3128);
  EXPECT_TRUE(Settings.AutoOn);
  EXPECT_EQ(f.Form->GetMyOutlineOptions(), 4);
}

TEST(Prefs, SpinsSettleIntoTheirRangeAndNoNumberCountsAsTheLowerBound) {
  TPrefsFixture f;
  f.Open();
  const struct {
    QSpinBox* Spin;
    const char* Typed;
    const char* Key;
    int Saved;
  } cases[] = {{f.Dialog->MaxConnectSpin, "", "MaxRetrievalLevel", 1},
               {f.Dialog->TimeUnitSpin, "", "TimeUnit", 1}};
  for (const auto& c : cases) c.Spin->findChild<QLineEdit*>()->setText(c.Typed);
  QTest::mouseClick(f.Dialog->OKBtn, Qt::LeftButton);
  for (const auto& c : cases) EXPECT_EQ(f.Ini().ReadInteger("Retrieve", c.Key, 0), c.Saved) << c.Key;
}

TEST(Prefs, BrowseOffersDocumentsAndBookmarksAndTakesTheFullPath) {
  TPrefsFixture f;
  f.Open();
  f.Dialog->StartupLoadPathEdit->setText(QString(100, 'x'));
  f.Home.Dialogs().FileNames.push_back(f.Home.Path("start.pmo"));
  QTest::mouseClick(f.Dialog->StartupLoadBrowseButton, Qt::LeftButton);
  const auto& shown = f.Home.Dialogs().Shown.at(0);
  EXPECT_EQ(shown.Text, "Which file would you like Pagemole to open each time it starts?");
  EXPECT_EQ(shown.Spec.Filter, "Pagemole Files (*.PMO)|*.PMO|Web Bookmarks (*.HTM)|*.HTM;*.HTML");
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
  ASSERT_TRUE(QDir().mkpath(SettingsFileName()));
  QTest::mouseClick(f.Dialog->OKBtn, Qt::LeftButton);
  EXPECT_TRUE(f.Dialog->isVisible());
  const QStringList texts = f.Home.Dialogs().Texts("message");
  ASSERT_EQ(texts.size(), 1);
  EXPECT_TRUE(texts[0].startsWith("Could not save the preferences in ")) << texts[0].toStdString();
}

TEST(Prefs, TheWebPageShowsTheSettingsOfTodaysWebAndOKWritesThemBack) {
  TPrefsFixture f;
  TIniFile(SettingsFileName()).WriteString("Retrieve", "CAFile", "/etc/ssl/private-roots.pem");
  LoadSettings();
  Settings.TimeoutSeconds = 30;
  Settings.CompareMode = 1;
  Settings.DebugPort = 40000;  // above 32767: no 16-bit cut on the way
  Settings.OnChange = false;
  f.Open();
  TMyPrefsDialog& d = *f.Dialog;
  EXPECT_EQ(d.findChild<QSpinBox*>("TimeoutSecondsSpin")->value(), 30);
  EXPECT_EQ(d.findChild<QComboBox*>("CompareModeCombo")->currentText(), "The text a reader sees");
  EXPECT_EQ(d.findChild<QSpinBox*>("DebugPortSpin")->value(), 40000);
  EXPECT_FALSE(d.findChild<QCheckBox*>("OnChangeCheck")->isChecked());
  EXPECT_EQ(d.CAFileEdit->text(), "/etc/ssl/private-roots.pem");

  // Ranges hold: a value typed past one settles at its bound.
  d.findChild<QSpinBox*>("MaxPageSizeSpin")->findChild<QLineEdit*>()->setText("10");
  d.findChild<QSpinBox*>("MaxPerHostSpin")->setValue(2);
  d.findChild<QCheckBox*>("FollowRedirectsCheck")->setChecked(false);
  d.findChild<QCheckBox*>("IgnoreDatesCheck")->setChecked(true);
  d.findChild<QComboBox*>("CompareModeCombo")->setCurrentIndex(0);
  d.findChild<QSpinBox*>("BatchIdleSecondsSpin")->setValue(600);
  d.findChild<QSpinBox*>("KeepCopiesSpin")->setValue(5);
  d.findChild<QSpinBox*>("MaxSecondsSpin")->setValue(90);
  d.findChild<QCheckBox*>("AcceptCompressedCheck")->setChecked(true);
  d.CAFileEdit->setText("");
  QTest::mouseClick(d.OKBtn, Qt::LeftButton);
  ASSERT_EQ(d.result(), QDialog::Accepted);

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
  EXPECT_EQ(f.Home.Dialogs().Shown.at(0).Spec.Filter, "Certificates (*.pem)|*.pem;*.crt");
  EXPECT_EQ(f.Dialog->CAFileEdit->text(), f.Home.Path("roots.pem"));
}

}  // namespace
