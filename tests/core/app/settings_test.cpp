/*
 * Writes settings files with chosen keys, runs LoadSettings and compares the global Settings with
 * what each key should become. The tables show the order of treatment: a number is read, for some
 * keys cut to 16 bits, and then brought into its range or replaced by a default. LoadSettings
 * fills shared globals, so it has to run after the file is written and before the checks.
 * IsBatchMode is tested on the global CommandLine.
 */
#include "app/settings.h"

#include <gtest/gtest.h>

#include "app/inifile.h"
#include "testsupport.h"

TEST(LoadSettings, ReadsEveryKeyAsSixteenBits) {
  TTestHome home(false);
  WriteSettledSettings(home,
                       "[Outline]\r\nItemSize=5\r\nShowTools=1\r\nDoubleClick=2\r\nDeleteItemConfirm=0\r\n"
                       "[Retrieve]\r\nMaxRetrievalLevel=65539\r\nTimeScale=3\r\nTimeUnit=3\r\nAutoOn=1\r\n"
                       "IgnoreHeaderChanges=0\r\nCompareMode=1\r\nIgnoreDates=7\r\n[Proxies]\r\nhostHTTP="
                       "cache.local\r\nportHTTP=70000\r\n"
                       "[Startup]\r\nLoadPath=/tmp/a.pmo\r\n[Support]\r\nEmail=me@example.org\r\n");
  LoadSettings();
  // A settled file must load without a question to the user.
  EXPECT_TRUE(home.Dialogs().Shown.empty());
  // This value and BrowserPath are not among the lines above; they come from what
  // WriteSettledSettings adds.
  EXPECT_EQ(StampID, "QRSTUVWX");
  EXPECT_EQ(Settings.ItemSize, 5);
  EXPECT_TRUE(Settings.ShowTools);
  EXPECT_EQ(Settings.DoubleClick, 2);
  EXPECT_FALSE(Settings.DeleteItemConfirm);
  // The key is missing from the file, so this is the default, while DeleteItemConfirm was switched
  // off explicitly.
  EXPECT_TRUE(Settings.DeleteFolderConfirm);
  // 65539 - 65536 = 3, which lies within the range for levels and so stays.
  EXPECT_EQ(Settings.MaxRetrievalLevel, 3);  // 65539 kept in 16 bits
  EXPECT_EQ(Settings.TimeScale, 3);
  EXPECT_EQ(Settings.TimeUnit, 3);
  EXPECT_TRUE(Settings.AutoOn);
  EXPECT_FALSE(Settings.IgnoreHeaderChanges);
  EXPECT_EQ(Settings.CompareMode, 1);
  EXPECT_EQ(Settings.IgnoreDates, 0);  // out of range reads as the default
  EXPECT_EQ(Settings.hostHTTP, "cache.local");
  // 70000 - 65536 = 4464.
  EXPECT_EQ(Settings.portHTTP, 4464);  // 70000 kept in 16 bits
  EXPECT_EQ(Settings.BrowserPath, "/usr/bin/true");
  EXPECT_EQ(Settings.LoadPath, "/tmp/a.pmo");
  EXPECT_EQ(Settings.SupportEmail, "me@example.org");
}

TEST(LoadSettings, RetrievalKeysAreReadAs32BitsAndBroughtIntoRange) {
  struct TCase {
    const char* Lines;
    qint32 Timeout, PageSize, PerHost;
    bool Follow, Conditional;
    qint32 MaxSeconds;
    bool Compressed;
  };
  // The first row gives the defaults. Numbers out of range move to the nearer end: 3601 seconds
  // becomes 3600, a page size of 49999 becomes 50000. The switches read 2 and 7 as on, 0 and -1 as
  // off. In the last row the wrapped -1 is then raised to 0.
  const TCase cases[] = {
      {"", 60, 2000000, 4, true, true, 300, false},
      {"TimeoutSeconds=0\r\nMaxPageSize=50000\r\nMaxPerHost=1\r\nFollowRedirects=0\r\nConditionalRequests="
       "0\r\nMaxSeconds=0\r\nAcceptCompressed=1\r\n",
       0, 50000, 1, false, false, 0, true},
      {"TimeoutSeconds=3601\r\nMaxPageSize=100000001\r\nMaxPerHost=11\r\nFollowRedirects=7\r\n"
       "MaxSeconds=86401\r\nAcceptCompressed=2\r\n",
       3600, 100000000, 10, true, true, 86400, true},
      {"TimeoutSeconds=-5\r\nMaxPageSize=49999\r\nMaxPerHost=0\r\nFollowRedirects=-1\r\nMaxSeconds=-1\r\n"
       "AcceptCompressed=-1\r\n",
       0, 50000, 1, false, true, 0, false},
      // Not cut to 16 bits: 70000 stays 70000, 4294967295 wraps to -1 as the INI rules read it.
      {"TimeoutSeconds=4294967295\r\nMaxPageSize=70000\r\nMaxSeconds=70000\r\n", 0, 70000, 4, true, true,
       70000, false},
  };
  for (const TCase& c : cases) {
    // Names the case in a failure, since the checks below carry no text of their own.
    SCOPED_TRACE(c.Lines);
    TTestHome home(false);
    // CAFile follows straight after the case's lines, so these have to end with a line break or be
    // empty.
    WriteSettledSettings(home, QByteArray("[Retrieve]\r\n") + c.Lines + "CAFile=/etc/private/roots.pem\r\n");
    LoadSettings();
    EXPECT_EQ(Settings.TimeoutSeconds, c.Timeout);
    EXPECT_EQ(Settings.MaxPageSize, c.PageSize);
    EXPECT_EQ(Settings.MaxPerHost, c.PerHost);
    EXPECT_EQ(Settings.FollowRedirects, c.Follow);
    EXPECT_EQ(Settings.ConditionalRequests, c.Conditional);
    EXPECT_EQ(Settings.MaxSeconds, c.MaxSeconds);
    EXPECT_EQ(Settings.AcceptCompressed, c.Compressed);
    EXPECT_EQ(Settings.CAFile, "/etc/private/roots.pem");
  }
}

TEST(LoadSettings, TakesTheDebugPortInThirtyTwoBitsWithinItsRange) {
  // Unlike the retrieval limits, a port out of range is not moved to the nearer end: 80 and 70000
  // both give the default 9222. 1024 and 65535 are accepted as they stand.
  const struct {
    const char* Value;  // none: the key is missing
    qint32 Port;
  } cases[] = {{nullptr, 9222}, {"40000", 40000},  // a 16-bit cut would turn it negative
               {"1024", 1024},  {"65535", 65535}, {"80", 9222}, {"70000", 9222}, {"none", 9222}};
  for (const auto& c : cases) {
    TTestHome home(false);
    WriteSettledSettings(home);
    // A null value leaves the key out altogether, which is a different case from a text that is no
    // number.
    if (c.Value) TIniFile(SettingsFileName()).WriteString("Browser", "DebugPort", c.Value);
    LoadSettings();
    EXPECT_EQ(Settings.DebugPort, c.Port) << (c.Value ? c.Value : "missing");
  }
}

TEST(IsBatchMode, TakesOnlyTheExactFirstArgument) {
  const struct {
    // All small or all capital letters are accepted, mixed case is not, and the word counts in
    // first place alone. Further arguments do no harm.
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
  // CommandLine is global, so it is emptied to keep later tests out of batch mode.
  CommandLine.clear();
}

TEST(LoadSettings, BringsKeepCopiesIntoRange) {
  // The range is 1 to 10: 0 and -4 are raised to 1 and 11 is lowered to 10. A missing key or a
  // text that is no number gives the default 2.
  const struct {
    const char* Line;
    qint32 Keep;
  } cases[] = {
      {"", 2},
      {"KeepCopies=1\r\n", 1},
      {"KeepCopies=5\r\n", 5},
      {"KeepCopies=0\r\n", 1},
      {"KeepCopies=-4\r\n", 1},
      {"KeepCopies=11\r\n", 10},
      {"KeepCopies=4294967298\r\n", 1},
      {"KeepCopies=x\r\n", 2},
  };
  for (const auto& c : cases) {
    TTestHome home(false);
    WriteSettledSettings(home, QByteArray("[Retrieve]\r\n") + c.Line);
    LoadSettings();
    EXPECT_EQ(Settings.KeepCopies, c.Keep) << c.Line;
  }
}

TEST(LoadSettings, RetrievalLevelAndBatchWatchdogAreBroughtIntoRange) {
  // 65539 shows the two widths side by side: the level is cut to 3 before its range of 1 to 10
  // applies, which would otherwise make it 10, while the idle time keeps the full number. The idle
  // time ranges from 10 to 86400 seconds, and text that is no number gives 300.
  const struct {
    const char* Written;
    qint16 Level;
    qint32 IdleSeconds;
  } cases[] = {
      {"", 1, 300},
      {"MaxRetrievalLevel=0\r\nBatchIdleSeconds=0\r\n", 1, 10},
      {"MaxRetrievalLevel=-3\r\nBatchIdleSeconds=-20\r\n", 1, 10},
      {"MaxRetrievalLevel=2147483648\r\nBatchIdleSeconds=2147483648\r\n", 1, 10},  // wraps negative
      {"MaxRetrievalLevel=65539\r\nBatchIdleSeconds=65539\r\n", 3, 65539},  // the 16-bit cut comes first
      {"MaxRetrievalLevel=11\r\nBatchIdleSeconds=86401\r\n", 10, 86400},
      {"MaxRetrievalLevel=10\r\nBatchIdleSeconds=abc\r\n", 10, 300},
  };
  for (const auto& c : cases) {
    TTestHome home(false);
    WriteSettledSettings(home, QByteArray("[Retrieve]\r\n") + c.Written);
    LoadSettings();
    EXPECT_EQ(Settings.MaxRetrievalLevel, c.Level) << c.Written;
    EXPECT_EQ(Settings.BatchIdleSeconds, c.IdleSeconds) << c.Written;
  }
}

TEST(LoadSettings, RenderKeysAreBroughtIntoRangeAndUnknownModesSwitchNothingOn) {
  // Idle, wait and tabs move to the nearer end of 10 to 3600, 1 to 120 and 1 to 10. Pages and
  // LoadImages are modes, where 1 alone switches something on: 2 and -1 read as off, although
  // FollowRedirects=7 above reads as on.
  const struct {
    const char* Written;
    qint32 Idle, Wait, Tabs, Pages;
    bool Images;
  } cases[] = {
      {"", 60, 15, 4, 0, false},
      {"IdleSeconds=10\r\nWaitSeconds=1\r\nTabs=1\r\nPages=1\r\nLoadImages=1\r\n", 10, 1, 1, 1, true},
      {"IdleSeconds=9\r\nWaitSeconds=0\r\nTabs=0\r\nPages=2\r\nLoadImages=2\r\n", 10, 1, 1, 0, false},
      {"IdleSeconds=3601\r\nWaitSeconds=121\r\nTabs=11\r\nPages=-1\r\nLoadImages=-1\r\n", 3600, 120, 10, 0,
       false},
  };
  for (const auto& c : cases) {
    // A new home for each case, so no key from the previous one remains in the file.
    TTestHome home(false);
    WriteSettledSettings(home, QByteArray("[Render]\r\n") + c.Written);
    LoadSettings();
    EXPECT_EQ(Settings.RenderIdleSeconds, c.Idle) << c.Written;
    EXPECT_EQ(Settings.RenderWaitSeconds, c.Wait) << c.Written;
    EXPECT_EQ(Settings.RenderTabs, c.Tabs) << c.Written;
    EXPECT_EQ(Settings.RenderPages, c.Pages) << c.Written;
    EXPECT_EQ(Settings.RenderLoadImages, c.Images) << c.Written;
  }
}
