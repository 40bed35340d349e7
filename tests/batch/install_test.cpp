// The install into a fresh prefix and the arguments the program answers without starting.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <utility>

#include "testsupport.h"

namespace {

struct TRun {
  int ExitCode = -1;
  QString Out, Err;
};

TRun RunProgram(const QString& Program, const QStringList& Arguments,
                const QList<std::pair<QString, QString>>& Environment = {}) {
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Were the window to start, it would do so where nobody sees it, and the test would time out.
  env.insert("QT_QPA_PLATFORM", "offscreen");
  for (const auto& [name, value] : Environment) env.insert(name, value);
  process.setProcessEnvironment(env);
  process.setStandardInputFile(QProcess::nullDevice());
  process.start(Program, Arguments);
  if (!process.waitForFinished(60000)) process.kill();
  process.waitForFinished();
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
          QString::fromLocal8Bit(process.readAllStandardOutput()),
          QString::fromLocal8Bit(process.readAllStandardError())};
}

TEST(CommandLine, HelpAndVersionPrintAndEndWithoutAWindow) {
  const TRun version = RunProgram(PAGEMOLE_PROGRAM, {"--version"});
  EXPECT_EQ(version.ExitCode, 0) << version.Err.toStdString();
  EXPECT_EQ(version.Out.toStdString(), "Pagemole A51\n");
  const TRun help = RunProgram(PAGEMOLE_PROGRAM, {"--help"});
  EXPECT_EQ(help.ExitCode, 0) << help.Err.toStdString();
  EXPECT_TRUE(help.Out.startsWith("Usage: pagemole")) << help.Out.toStdString();
  EXPECT_TRUE(help.Out.contains("updateall")) << help.Out.toStdString();
}

TEST(Install, PutsTheProgramItsDesktopEntryIconsAndManPageInPlace) {
  QTemporaryDir prefix;
  ASSERT_TRUE(prefix.isValid());
  const TRun install = RunProgram("cmake", {"--install", PAGEMOLE_BUILD_DIR, "--prefix", prefix.path()});
  ASSERT_EQ(install.ExitCode, 0) << install.Out.toStdString() << install.Err.toStdString();

  const QString desktop = prefix.filePath("share/applications/pagemole.desktop");
  for (const QString& name :
       {QStringLiteral("bin/pagemole"), QStringLiteral("share/applications/pagemole.desktop"),
        QStringLiteral("share/man/man1/pagemole.1"),
        QStringLiteral("share/icons/hicolor/16x16/apps/pagemole.png"),
        QStringLiteral("share/icons/hicolor/48x48/apps/pagemole.png"),
        QStringLiteral("share/icons/hicolor/256x256/apps/pagemole.png")}) {
    const QFileInfo file(prefix.filePath(name));
    EXPECT_TRUE(file.exists() && file.size() > 0) << name.toStdString();
  }
  const TRun valid = RunProgram("desktop-file-validate", {desktop});
  EXPECT_EQ(valid.ExitCode, 0) << valid.Out.toStdString() << valid.Err.toStdString();
  EXPECT_EQ((valid.Out + valid.Err).toStdString(), "") << "warnings or hints";

  // The installed copy finds its own core library, not the build's.
  const TRun installed = RunProgram(prefix.filePath("bin/pagemole"), {"--version"});
  EXPECT_EQ(installed.ExitCode, 0) << installed.Err.toStdString();
  EXPECT_EQ(installed.Out.toStdString(), "Pagemole A51\n");
  // And its window's module: a batch run on a platform that shows windows runs in one, and ends.
  TTestHome home(false);
  WriteSettledSettings(home);
  const TRun windowed = RunProgram(prefix.filePath("bin/pagemole"), {"updateall"},
                                   {{"QT_QPA_PLATFORM", "minimal"}, {"PAGEMOLE_HOME", home.Path()}});
  EXPECT_EQ(windowed.ExitCode, 0) << windowed.Err.toStdString();
}

}  // namespace
