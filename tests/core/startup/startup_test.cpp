#include "startup/startup.h"

#include <gtest/gtest.h>

#include <QFile>

#include "app/settings.h"
#include "testsupport.h"

TEST(InstanceLock, OnlyOneHolderPerHomeFolder) {
  TTestHome home(false);
  {
    TInstanceLock first;
    ASSERT_TRUE(first.Locked());
    TInstanceLock second;
    EXPECT_FALSE(second.Locked());
  }
  TInstanceLock again;
  EXPECT_TRUE(again.Locked());
}

TEST(InstanceLock, ALockLeftByADeadProcessIsTakenOver) {
  TTestHome home(false);
  // What a crashed instance leaves: a lock file naming a process that no longer runs.
  WriteFileBytes(home.Path("pagemole.lock"),
                 "2147483646\npagemole\n" + QSysInfo::machineHostName().toUtf8() + "\n");
  TInstanceLock lock;
  EXPECT_TRUE(lock.Locked());
}

TEST(RunPagemole, ASecondCopyShowsThePlainBoxAndEnds) {
  TTestHome home(false);
  TInstanceLock running;
  bool created = false;
  const int code = RunPagemole({}, [&] {
    created = true;
    return std::unique_ptr<QObject>();
  });
  EXPECT_EQ(code, 1);
  EXPECT_FALSE(created);
  EXPECT_EQ(home.Dialogs().Texts("message"), QStringList{"Only one copy of this program can run at a time."});
}

TEST(RunPagemole, AsksForTheBrowserOnlyWhileTheSettingsKnowNone) {
  const auto noWindow = [] { return std::unique_ptr<QObject>(); };
  {
    TTestHome home(false);
    RunPagemole({}, noWindow);
    EXPECT_EQ(home.Dialogs().Texts("message"),
              (QStringList{FirstRunMessage(), "Pagemole will now ask you where your Netscape browser is."}));
    EXPECT_EQ(home.Dialogs().Texts("open"), QStringList{"Please Locate Your Netscape Browser"});
  }
  {
    TTestHome home(false);
    WriteSettledSettings(home);
    RunPagemole({}, noWindow);
    EXPECT_TRUE(home.Dialogs().Shown.empty());
  }
}
