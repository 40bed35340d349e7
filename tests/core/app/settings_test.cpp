#include "app/settings.h"

#include <gtest/gtest.h>

#include "app/inifile.h"
#include "testsupport.h"

namespace {
// An installation that has run before, so start-up asks nothing.
void WriteSettled(const TTestHome& Home, const QByteArray& Extra) {
  WriteFileBytes(Home.Path("pagemole.ini"),
                 "[Registration]\r\nAlreadySetup=1\r\nLastInstalled=A51\r\nStampID=QRSTUVWX\r\n"
                 "[Browser]\r\nBrowserPath=/usr/bin/true\r\n" +
                     Extra);
}
}  // namespace

TEST(LoadSettings, FirstRunWritesTheFileAndShowsTheWelcome) {
  TTestHome home(false);
  LoadSettings();
  const TIniFile ini(SettingsFileName());
  EXPECT_EQ(ini.ReadString("Registration", "LastInstalled", ""), "A51");
  EXPECT_EQ(ini.ReadInteger("Registration", "AlreadySetup", 0), 1);
  EXPECT_EQ(StampID.size(), 8);
  for (QChar c : StampID) EXPECT_TRUE(c >= 'A' && c <= 'X') << StampID.toStdString();
  EXPECT_EQ(ini.ReadString("Registration", "StampID", ""), StampID);
  const QStringList texts = home.Dialogs().Texts("message");
  ASSERT_GE(texts.size(), 1);
  EXPECT_EQ(texts[0], FirstRunMessage());
  EXPECT_EQ(FirstRunMessage().size(), 251);
  EXPECT_TRUE(home.Dialogs().Texts("latest").isEmpty());
  // Settings ask nothing: start-up asks for the browser.
  EXPECT_TRUE(home.Dialogs().Texts("open").isEmpty());
}

TEST(LoadSettings, ReadsEveryKeyAsSixteenBits) {
  TTestHome home(false);
  WriteSettled(home,
               "[Outline]\r\nItemSize=5\r\nShowTools=1\r\nDoubleClick=2\r\nDeleteItemConfirm=0\r\n"
               "[Retrieve]\r\nMaxRetrievalLevel=65539\r\nTimeScale=30\r\nTimeUnit=3\r\nAutoOn=1\r\n"
               "IgnoreHeaderChanges=0\r\n[Proxies]\r\nhostHTTP=cache.local\r\nportHTTP=70000\r\n"
               "[Startup]\r\nLoadPath=/tmp/a.pmo\r\n[Support]\r\nEmail=me@example.org\r\n");
  LoadSettings();
  EXPECT_TRUE(home.Dialogs().Shown.empty());
  EXPECT_EQ(StampID, "QRSTUVWX");
  EXPECT_EQ(Settings.ItemSize, 5);
  EXPECT_TRUE(Settings.ShowTools);
  EXPECT_EQ(Settings.DoubleClick, 2);
  EXPECT_FALSE(Settings.DeleteItemConfirm);
  EXPECT_TRUE(Settings.DeleteFolderConfirm);
  EXPECT_EQ(Settings.MaxRetrievalLevel, 3);  // 65539 kept in 16 bits
  EXPECT_EQ(Settings.TimeScale, 30);
  EXPECT_EQ(Settings.TimeUnit, 3);
  EXPECT_TRUE(Settings.AutoOn);
  EXPECT_FALSE(Settings.IgnoreHeaderChanges);
  EXPECT_EQ(Settings.hostHTTP, "cache.local");
  EXPECT_EQ(Settings.portHTTP, 4464);  // 70000 kept in 16 bits
  EXPECT_EQ(Settings.BrowserPath, "/usr/bin/true");
  EXPECT_EQ(Settings.LoadPath, "/tmp/a.pmo");
  EXPECT_EQ(Settings.SupportEmail, "me@example.org");
}

TEST(LoadSettings, ANewReleaseShowsTheLatestChanges) {
  TTestHome home(false);
  WriteSettled(home, "");
  TIniFile(SettingsFileName()).WriteString("Registration", "LastInstalled", "A50");
  LoadSettings();
  EXPECT_EQ(home.Dialogs().Texts("latest").size(), 1);
  EXPECT_EQ(LastInstalled, "A51");
  EXPECT_EQ(TIniFile(SettingsFileName()).ReadString("Registration", "LastInstalled", ""), "A51");
}

TEST(LoadSettings, ADamagedStampIsReplaced) {
  TTestHome home(false);
  WriteSettled(home, "");
  TIniFile(SettingsFileName()).WriteString("Registration", "StampID", "ABC");
  LoadSettings();
  EXPECT_EQ(
      home.Dialogs().Texts("message"),
      QStringList{"The program ID for this machine (ABC) appears damaged. A new one will be generated."});
  EXPECT_EQ(StampID.size(), 8);
  EXPECT_NE(StampID, "ABC");
}

TEST(IsBatchMode, TakesOnlyTheExactFirstArgument) {
  const struct {
    QStringList Args;
    bool Batch;
  } cases[] = {
      {{"updateall"}, true}, {{"UPDATEALL", "x"}, true}, {{"UpdateAll"}, false}, {{"x", "updateall"}, false},
      {{}, false},
  };
  for (const auto& c : cases) {
    CommandLine = c.Args;
    EXPECT_EQ(IsBatchMode(), c.Batch) << c.Args.join(' ').toStdString();
  }
  CommandLine.clear();
}
