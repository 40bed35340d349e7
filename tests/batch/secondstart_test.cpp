// A second start of the real program: it asks the running copy for its window, says why it cannot run
// and ends.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>

#include "app/settings.h"
#include "server_fixture.h"
#include "startup/instanceserver.h"
#include "startup/startup.h"
#include "testsupport.h"

namespace {

QProcessEnvironment ProgramEnvironment(const TTestHome& Home) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("PAGEMOLE_HOME", Home.Path());
  return env;
}

TEST(SecondStart, RaisesTheRunningWindowThenShowsTheMessageAndEnds) {
  TTestHome home(false);
  WriteSettledSettings(home);
  // This test is the running copy: it holds the lock and listens as the program does.
  TInstanceLock running;
  ASSERT_TRUE(running.Locked());
  int raised = 0;
  const TInstanceServer server([&] { ++raised; });
  ASSERT_TRUE(server.Listening());
  EXPECT_EQ(QFileInfo(InstanceSocketName()).permissions() &
                (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
            QFile::Permissions())
      << "others may reach the socket";

  QProcess second;
  second.setProcessEnvironment(ProgramEnvironment(home));
  second.start(PAGEMOLE_PROGRAM, {});
  ASSERT_TRUE(WaitFor([&] { return second.state() == QProcess::NotRunning; }, 30000));
  // The second copy did none of its own work: the start-up failure code.
  EXPECT_EQ(second.exitCode(), 1);
  EXPECT_EQ(raised, 1);
  EXPECT_TRUE(QString::fromLocal8Bit(second.readAllStandardError())
                  .contains("Only one copy of this program can run at a time."));
}

TEST(SecondStart, TheRealRunningCopyListensAndKeepsRunning) {
  TTestHome home(false);
  WriteSettledSettings(home);
  QProcess first;
  first.setProcessEnvironment(ProgramEnvironment(home));
  first.start(PAGEMOLE_PROGRAM, {});
  ASSERT_TRUE(WaitFor([] { return QFileInfo::exists(InstanceSocketName()); }, 30000))
      << first.readAllStandardError().toStdString();

  QProcess second;
  second.setProcessEnvironment(ProgramEnvironment(home));
  second.start(PAGEMOLE_PROGRAM, {});
  ASSERT_TRUE(second.waitForFinished(30000));
  // The second copy did none of its own work: the start-up failure code.
  EXPECT_EQ(second.exitCode(), 1);
  const QString said = QString::fromLocal8Bit(second.readAllStandardError());
  EXPECT_TRUE(said.contains("Only one copy of this program can run at a time.")) << said.toStdString();
  EXPECT_EQ(first.state(), QProcess::Running);
  first.kill();
  first.waitForFinished();
}

}  // namespace
