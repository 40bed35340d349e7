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
  for (QChar c : StampID) EXPECT_TRUE(c >= 'A' && c <= 'X') << StampID.toStdString();
  EXPECT_EQ(ini.ReadString("Registration", "StampID", ""), StampID);
  const QStringList texts = home.Dialogs().Texts("message");
  ASSERT_GE(texts.size(), 1);
  EXPECT_EQ(texts[0], FirstRunMessage());
  EXPECT_EQ(FirstRunMessage().size(), 251);
  EXPECT_TRUE(home.Dialogs().Texts("latest").isEmpty());
  // No browser is known yet: the user is asked for one.
  EXPECT_FALSE(home.Dialogs().Texts("open").isEmpty());
}

TEST(StartSettings, ANewReleaseShowsTheLatestChanges) {
  TTestHome home(false);
  WriteSettledSettings(home, "");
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
