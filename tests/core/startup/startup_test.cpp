/*
 * Runs the program's start-up in a test home folder and checks the lock that keeps a second copy
 * out, the first-run questions, the message for each failure and the clearing of leftover files. A
 * case makes its TTestHome before anything else, because the lock, settings and cache are looked
 * up there, and reads the recorded dialogs from it afterwards. The factories given to RunPagemole
 * return a default-made TMainWindow, so no real window is needed.
 */
#include "startup/startup.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "app/settings.h"
#include "smalldisk_fixture.h"
#include "testsupport.h"

TEST(InstanceLock, OnlyOneHolderPerHomeFolder) {
  TTestHome home(false);
  {
    TInstanceLock first;
    ASSERT_TRUE(first.Locked());
    TInstanceLock second;
    EXPECT_FALSE(second.Locked());
  }
  // The first holder was destroyed at the end of its block, so this succeeds only if the
  // destructor gives the lock up.
  TInstanceLock again;
  EXPECT_TRUE(again.Locked());
}

TEST(InstanceLock, ALockLeftByADeadProcessIsTakenOver) {
  TTestHome home(false);
  // What a crashed instance leaves: a lock file naming a process that no longer runs.
  WriteFileBytes(home.Path("pagemole.lock"),
                 "2147483646\npagemole\n" + QSysInfo::machineHostName().toUtf8() + "\n");
  // The file names this machine as its host, since a process number can be checked only on the
  // machine it belongs to.
  TInstanceLock lock;
  EXPECT_TRUE(lock.Locked());
}

TEST(RunPagemole, ASecondCopyShowsThePlainBoxAndEnds) {
  TTestHome home(false);
  // Held by this same process, yet the start below must meet it as it would another copy's lock.
  TInstanceLock running;
  bool created = false;
  const int code = RunPagemole({}, [&] {
    // Stays false only if the lock is tried before the window is made.
    created = true;
    return TMainWindow();
  });
  EXPECT_EQ(code, 1);
  EXPECT_FALSE(created);
  EXPECT_EQ(home.Dialogs().Texts("message"), QStringList{"Only one copy of this program can run at a time."});
}

TEST(RunPagemole, AsksForTheBrowserOnlyWhileTheSettingsKnowNone) {
  const auto noWindow = [] { return TMainWindow(); };
  {
    TTestHome home(false);
    RunPagemole({}, noWindow);
    EXPECT_EQ(home.Dialogs().Texts("message"),
              (QStringList{FirstRunMessage(), "Pagemole will now ask you where your Netscape browser is."}));
    EXPECT_EQ(home.Dialogs().Texts("open"), QStringList{"Please Locate Your Netscape Browser"});
  }
  {
    // A second home brings its own empty record of dialogs, so nothing from the first start is
    // counted here.
    TTestHome home(false);
    WriteSettledSettings(home);
    RunPagemole({}, noWindow);
    EXPECT_TRUE(home.Dialogs().Shown.empty());
  }
}

TEST(RunPagemole, EachStartUpFailureHasItsOwnMessageAndFails) {
  const auto noWindow = [] { return TMainWindow(); };
  {
    // A home below a file: the settings folder cannot be made.
    TTestHome home(false);
    WriteFileBytes(home.Path("file"), "x");
    qputenv("PAGEMOLE_HOME", home.Path("file/home").toLocal8Bit());
    EXPECT_EQ(RunPagemole({"updateall"}, noWindow), 1);
    EXPECT_EQ(home.Dialogs().Texts("message"),
              QStringList{"The settings folder " + home.Path("file/home") +
                          " cannot be created, so the program cannot start."});
  }
  {
    // The cache folder's place is taken by a file.
    TTestHome home(false);
    WriteSettledSettings(home);
    WriteFileBytes(home.Path("pm_cache"), "x");
    EXPECT_EQ(RunPagemole({"updateall"}, noWindow), 1);
    const QStringList texts = home.Dialogs().Texts("message");
    // A cache failure must not pass for a second copy or for a missing main form.
    EXPECT_FALSE(texts.contains("Only one copy of this program can run at a time."));
    EXPECT_TRUE(texts.contains("Could not create cache index from startup."))
        << texts.join('\n').toStdString();
    EXPECT_FALSE(texts.contains("Could not create the main form."));
  }
  // Comes after the other cases because GTEST_SKIP leaves the whole test; those have already run
  // where no small disk can be mounted.
  TSmallDisk disk(64 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << "no small disk to fill: " << disk.Why().toStdString();
  {
    // A full disk before the start.
    TTestHome home(false);
    qputenv("PAGEMOLE_HOME", disk.Path().toLocal8Bit());
    disk.Fill(0);
    EXPECT_EQ(RunPagemole({"updateall"}, noWindow), 1);
    EXPECT_EQ(home.Dialogs().Texts("message"),
              QStringList{"The lock file " + disk.Path("pagemole.lock") +
                          " cannot be written, so the program cannot start. Check that the folder may be "
                          "written and that the disk has room."});
  }
}

TEST(RunPagemole, StaleTemporariesOfOursGoAtStartTheRecoveryFileStays) {
  TTestHome home(false);
  WriteSettledSettings(home);
  QDir().mkpath(home.Path("pm_cache"));
  // The index stops at 1000000, so 1000001.cac lies beyond it and must stay all the same; only the
  // .new and .pmtmp- names go.
  WriteFileBytes(home.Path("pm_cache/index.txt"), "LastID=1000000\r\n");
  for (const char* name : {"pm_cache/1000001.cac.new", "pm_cache/index.txt.pmtmp-abc123",
                           "pagemole.ini.pmtmp-zz9zz9", "pagemole-recovery.pmo", "pm_cache/1000001.cac"})
    WriteFileBytes(home.Path(name), "x");
  RunPagemole({}, [] { return TMainWindow(); });
  EXPECT_FALSE(QFile::exists(home.Path("pm_cache/1000001.cac.new")));
  EXPECT_FALSE(QFile::exists(home.Path("pm_cache/index.txt.pmtmp-abc123")));
  EXPECT_FALSE(QFile::exists(home.Path("pagemole.ini.pmtmp-zz9zz9")));
  EXPECT_TRUE(QFile::exists(home.Path("pagemole-recovery.pmo")));
  EXPECT_TRUE(QFile::exists(home.Path("pm_cache/1000001.cac")));
}
