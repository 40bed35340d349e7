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
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(created);
  EXPECT_EQ(home.Dialogs().Texts("message"), QStringList{"Only one copy of this program can run at a time."});
}
