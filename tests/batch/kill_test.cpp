// The real program left running with automatic retrieval, then killed: what it retrieved is in the
// index within seconds, so neither a SIGKILL nor a SIGTERM loses the change dates.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QTest>

#include "app/datetime.h"
#include "app/settings.h"
#include "batch_fixture.h"
#include "cache/cacheindex.h"
#include "testsupport.h"

namespace {

// The index line of the item, once it is on disk.
QString IndexLine(qint32 Id) {
  const QStringList lines = QString::fromUtf8(ReadFileBytes(CacheIndexFileName())).split("\r\n");
  for (const QString& line : lines)
    if (line.startsWith(QString::number(Id) + '=')) return line;
  return {};
}

TEST(KilledProgram, TheIndexHoldsWhatAutomaticRetrievalFoundBeforeAKillOrATerm) {
  for (const int signal : {SIGKILL, SIGTERM}) {
    TTestHome home;
    QDir(home.Path()).mkdir("site");
    WriteFileBytes(home.Path("site/a.html"), "<html>a page</html>");
    THttpServer server(home.Path("site"));
    ASSERT_GT(server.Port, 0);
    const QList<qint32> ids = WriteBatchStart(home, {server.Url("a.html")}, "AutoOn=1\n");
    const std::unique_ptr<QProcess> program = StartProgram(PAGEMOLE_PROGRAM, home, {});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !IndexLine(ids[0]).isEmpty(); }, 20000)) << signal;
    ASSERT_EQ(program->state(), QProcess::Running) << program->readAllStandardError().toStdString();
    ::kill(static_cast<pid_t>(program->processId()), signal);
    ASSERT_TRUE(program->waitForFinished(20000)) << signal;
    if (signal == SIGTERM) {
      EXPECT_EQ(program->exitStatus(), QProcess::NormalExit) << "ended through its closing steps";
    }
    const QStringList fields = IndexLine(ids[0]).section('=', 1).split('|');
    ASSERT_EQ(fields.size(), 4) << signal;
    EXPECT_NE(fields[0], DateTimeToText(Never)) << signal;
    EXPECT_EQ(fields[2], server.Url("a.html")) << signal;
    EXPECT_TRUE(ReadFileBytes(CacheDir + QStringLiteral("/%1.cac").arg(ids[0])).endsWith("a page</html>"));
  }
}

}  // namespace
