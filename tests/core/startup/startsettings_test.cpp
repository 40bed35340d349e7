/*
 * Runs StartSettings against a temporary settings file and checks what it writes back and which
 * dialogs the user sees. The tests cover a first run, a new release, a damaged stamp, batch runs
 * and an interval out of range. StartSettings is often called twice on one file, because what the
 * first start saves decides what the second still asks. CommandLine, StampID and Settings are
 * globals, so a test sets or clears what it depends on.
 */
#include <gtest/gtest.h>

#include "app/inifile.h"
#include "app/settings.h"
#include "startup/startup.h"
#include "testsupport.h"

TEST(StartSettings, FirstRunWritesTheFileAndShowsTheWelcome) {
  TTestHome home(false);
  StartSettings();
  const TIniFile ini(SettingsFileName());
  EXPECT_EQ(ini.ReadString("Registration", "LastInstalled", ""), "A51");
  EXPECT_EQ(ini.ReadInteger("Registration", "AlreadySetup", 0), 1);
  EXPECT_EQ(StampID.size(), 8);
  // The stamp uses only the 24 letters from A to X.
  for (QChar c : StampID) EXPECT_TRUE(c >= 'A' && c <= 'X') << StampID.toStdString();
  EXPECT_EQ(ini.ReadString("Registration", "StampID", ""), StampID);
  const QStringList texts = home.Dialogs().Texts("message");
  ASSERT_GE(texts.size(), 1);
  EXPECT_EQ(texts[0], FirstRunMessage());
  // Pins the length of the welcome text, so any rewording has to update this number.
  EXPECT_EQ(FirstRunMessage().size(), 251);
  EXPECT_TRUE(home.Dialogs().Texts("latest").isEmpty());
  // No browser is known yet: the user is asked for one.
  EXPECT_FALSE(home.Dialogs().Texts("open").isEmpty());
}

TEST(StartSettings, ANewReleaseShowsTheLatestChanges) {
  TTestHome home(false);
  WriteSettledSettings(home, "");
  // Overrides one value in otherwise settled settings, so the older release is the only thing left
  // to react to.
  TIniFile(SettingsFileName()).WriteString("Registration", "LastInstalled", "A50");
  StartSettings();
  EXPECT_EQ(home.Dialogs().Texts("latest").size(), 1);
  EXPECT_EQ(LastInstalled, "A51");
  EXPECT_EQ(TIniFile(SettingsFileName()).ReadString("Registration", "LastInstalled", ""), "A51");
}

TEST(StartSettings, ADamagedStampIsReplaced) {
  TTestHome home(false);
  WriteSettledSettings(home, "");
  TIniFile(SettingsFileName()).WriteString("Registration", "StampID", "ABC");
  StartSettings();
  EXPECT_EQ(
      home.Dialogs().Texts("message"),
      QStringList{"The program ID for this machine (ABC) appears damaged. A new one will be generated."});
  EXPECT_EQ(StampID.size(), 8);
  EXPECT_NE(StampID, "ABC");
}

TEST(StartSettings, ABatchRunAsksNothingAndTheWelcomeWaitsForTheWindow) {
  TTestHome home(false);
  CommandLine = {"updateall"};
  StartSettings();
  EXPECT_TRUE(home.Dialogs().Shown.empty());
  // The flag stays 0 after a batch run, which is what lets the next start with a window still show
  // the welcome.
  EXPECT_EQ(TIniFile(SettingsFileName()).ReadInteger("Registration", "AlreadySetup", 0), 0);

  // The first start with a window welcomes the user and asks for the browser, once: declining is kept.
  CommandLine.clear();
  StartSettings();
  EXPECT_EQ(home.Dialogs().Texts("message"),
            (QStringList{FirstRunMessage(), "Pagemole will now ask you where your Netscape browser is."}));
  EXPECT_EQ(home.Dialogs().Texts("open").size(), 1);
  EXPECT_EQ(TIniFile(SettingsFileName()).ReadInteger("Browser", "BrowserDeclined", 0), 1);
  // Emptied so that the third start is judged alone: neither the welcome nor the browser question
  // may return.
  home.Dialogs().Shown.clear();
  StartSettings();
  EXPECT_TRUE(home.Dialogs().Shown.empty());
}

TEST(StartSettings, ANewReleaseSeenFirstByABatchRunIsShownAtTheNextWindow) {
  TTestHome home(false);
  WriteSettledSettings(home, "");
  TIniFile(SettingsFileName()).WriteString("Registration", "LastInstalled", "A50");
  // In capitals here and in lower case above: the switch is recognised either way.
  CommandLine = {"UPDATEALL"};
  StartSettings();
  CommandLine.clear();
  StartSettings();
  // The list was not cleared in between, so the count covers both starts.
  EXPECT_EQ(home.Dialogs().Texts("latest").size(), 1);
}

TEST(StartSettings, AGlobalIntervalOutOfRangeIsBroughtIntoRangeAndSaidOnce) {
  // Lines is what the file holds, Scale and Unit what must come out. An unknown scale such as 5 or
  // -1 becomes 1, minutes; the unit is held between 1 and 100, so 0 becomes 1 and 500 becomes 100.
  // A value already in range is kept.
  const struct {
    const char* Lines;
    qint16 Scale, Unit;
    const char* Now;
  } cases[] = {
      {"TimeScale=5\r\nTimeUnit=10\r\n", 1, 10, "10 minutes"},
      {"TimeScale=-1\r\nTimeUnit=0\r\n", 1, 1, "1 minute"},
      {"TimeScale=3\r\nTimeUnit=500\r\n", 3, 100, "100 days"},
      {"TimeScale=0\r\nTimeUnit=70000\r\n", 0, 100, "100 seconds"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Lines);
    TTestHome home(false);
    WriteSettledSettings(home, QByteArray("[Retrieve]\r\n") + c.Lines);
    StartSettings();
    EXPECT_EQ(Settings.TimeScale, c.Scale);
    EXPECT_EQ(Settings.TimeUnit, c.Unit);
    const QStringList said = home.Dialogs().Texts("message");
    // One message even when both values were wrong, as in the second case.
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(
        said[0].startsWith("The global retrieval interval in " + SettingsFileName() + " was out of range"))
        << said[0].toStdString();
    EXPECT_TRUE(said[0].endsWith(QStringLiteral("; it is now every %1.").arg(c.Now)))
        << said[0].toStdString();
    home.Dialogs().Shown.clear();
    // The second start is silent and keeps the unit, so the corrected interval was saved and not
    // just used.
    StartSettings();
    EXPECT_TRUE(home.Dialogs().Shown.empty());
    EXPECT_EQ(Settings.TimeUnit, c.Unit);
  }
}
