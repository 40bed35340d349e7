// What a batch run writes on standard error, as cron mails it: the lines of its pages, its summary and
// real messages, nothing else, however new the home folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>

#include "app/inifile.h"
#include "app/settings.h"
#include "batch_fixture.h"
#include "testsupport.h"

namespace {

// A home where the program has never run: the settings name nothing but the startup document.
struct TFreshHome {
  TTestHome Home;
  std::unique_ptr<THttpServer> Server;
  QStringList Pages;

  explicit TFreshHome(const QByteArray& Settings = {}) {
    QDir(Home.Path()).mkdir("site");
    WriteFileBytes(Home.Path("site/a.html"), "<html>a page</html>");
    Server = std::make_unique<THttpServer>(Home.Path("site"));
    QTcpServer closed;  // a port that was free a moment ago: nothing answers there
    closed.listen(QHostAddress::LocalHost);
    Pages = {Server->Url("a.html"), QStringLiteral("http://127.0.0.1:%1/none").arg(closed.serverPort())};
    closed.close();
    WriteBatchStart(Home, Pages);
    WriteFileBytes(SettingsFileName(),
                   "[Startup]\nLoadPath=" + Home.Path("start.pmo").toUtf8() + "\n" + Settings);
  }
};

TEST(QuietBatch, AFreshHomeGetsOnlyThePageLinesAndTheSummary) {
  TFreshHome fresh;
  // Without a runtime folder, as under cron, where a Qt that set up a screen would warn as it starts.
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  qunsetenv("XDG_RUNTIME_DIR");
  const TBatchRun run = RunBatch(PAGEMOLE_PROGRAM, fresh.Home);
  if (!runtime.isNull()) qputenv("XDG_RUNTIME_DIR", runtime);
  ASSERT_TRUE(run.Ended) << run.Errors.toStdString();
  EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
  QStringList lines = run.Errors.split('\n');
  ASSERT_EQ(lines.takeLast(), "") << "every line ends";
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_TRUE(QRegularExpression("^Retrieved 2: \\d changed, \\d failed$").match(lines.takeLast()).hasMatch())
      << run.Errors.toStdString();
  for (const QString& line : lines)
    EXPECT_TRUE(line.startsWith(fresh.Pages[0] + ": ") || line.startsWith(fresh.Pages[1] + ": "))
        << line.toStdString();
  EXPECT_TRUE(run.Errors.contains(fresh.Pages[1] + ": ")) << run.Errors.toStdString();
  // Nobody was welcomed or asked for a browser: the first start with a window still does both.
  const TIniFile ini(SettingsFileName());
  EXPECT_EQ(ini.ReadInteger("Registration", "AlreadySetup", 0), 0);
  EXPECT_EQ(ini.ReadInteger("Browser", "BrowserDeclined", 0), 0);
}

TEST(QuietBatch, ARealMessageCarriesTheProgramsNameOnceAndDebugBringsQtsOwnBack) {
  TFreshHome fresh("[Retrieve]\nTimeScale=9\n");
  const TBatchRun run = RunBatch(PAGEMOLE_PROGRAM, fresh.Home);
  ASSERT_TRUE(run.Ended) << run.Errors.toStdString();
  EXPECT_TRUE(
      run.Errors.startsWith("pagemole: The global retrieval interval in " + SettingsFileName() +
                            " was out of range (TimeUnit=1, TimeScale=9); it is now every 1 minute.\n"))
      << run.Errors.toStdString();
  EXPECT_FALSE(run.Errors.contains("pagemole: Pagemole:")) << run.Errors.toStdString();

  // With a window, on a platform that shows one, Qt says what the platform cannot do for the minimized
  // window; only a debug run passes that on. (The offscreen run has no window and Qt keeps quiet.)
  for (const bool debug : {false, true}) {
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "PAGEMOLE_DEBUG"}) env.remove(name);
    env.insert("QT_QPA_PLATFORM", "minimal");
    env.insert("PAGEMOLE_HOME", fresh.Home.Path());
    if (debug) env.insert("PAGEMOLE_DEBUG", "1");
    program.setProcessEnvironment(env);
    program.setStandardInputFile(QProcess::nullDevice());
    program.start(PAGEMOLE_PROGRAM, {"updateall"});
    ASSERT_TRUE(program.waitForFinished(60000));
    const QString errors = QString::fromUtf8(program.readAllStandardError());
    EXPECT_EQ(errors.contains("propagateSizeHints"), debug) << errors.toStdString();
  }
}

}  // namespace
