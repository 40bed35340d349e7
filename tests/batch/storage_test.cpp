// What a run of the real program tells when its cache cannot be written (a full disk, a folder it may
// not write), when a page is gone, and what it makes of a damaged index or an answer of 304.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include "app/datetime.h"
#include "app/settings.h"
#include "batch_fixture.h"
#include "cache/cacheindex.h"
#include "cache/cachejournal.h"
#include "cache/indexread.h"
#include "smalldisk_fixture.h"
#include "testsupport.h"

namespace {

std::string Said(const TBatchRun& Run) {
  return "exit " + std::to_string(Run.ExitCode) + ", standard error:\n" + Run.Errors.toStdString();
}

// The index as the next start will read it, the journal applied.
TIndexRead IndexOnDisk() {
  return ReadCacheIndex(
      ReadFileBytes(CacheIndexFileName()), ReadFileBytes(CacheJournalFileName()),
      [](qint32 ID, QByteArrayView Fingerprint) {
        return CopyFingerprint(ReadFileBytes(CacheDir + QStringLiteral("/%1.cac").arg(ID))) == Fingerprint;
      });
}

QString LineOf(const TIndexRead& Index, qint32 Id) {
  for (const QString& line : Index.Lines)
    if (line.startsWith(QString::number(Id) + '=')) return line;
  return {};
}

class BatchStorage : public testing::Test {
 protected:
  void SetUp() override {
    QDir(home.Path()).mkdir("site");
    server = std::make_unique<THttpServer>(home.Path("site"));
    ASSERT_GT(server->Port, 0);
  }
  QString Page(const QString& Name, qsizetype Size = 100) {
    WriteFileBytes(home.Path("site/" + Name), "<html>" + QByteArray(Size, 'x') + "</html>");
    return server->Url(Name);
  }
  TTestHome home{false};
  std::unique_ptr<THttpServer> server;
};

TEST_F(BatchStorage, AFullDiskMakesEveryPageThatCouldNotBeStoredAFailureWithItsLine) {
  TSmallDisk disk(1024 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << "no small disk to fill: " << disk.Why().toStdString();
  // The cache on the small disk, the settings and the lock beside it.
  ASSERT_TRUE(QFile::link(disk.Path(), CacheDir));
  EnsureCacheIndex();
  Cache = new TmyCache();
  QStringList urls;
  for (int i = 0; i < 20; ++i) urls << Page(QStringLiteral("p%1.html").arg(i), 20000);
  const QList<qint32> ids = WriteBatchStart(home, urls);
  disk.Fill(70 * 1024);  // room for a few pages
  const TBatchRun run = RunBatch(PAGEMOLE_PROGRAM, home);
  ASSERT_TRUE(run.Ended) << Said(run);
  EXPECT_EQ(run.ExitCode, 3) << Said(run);
  const TIndexRead index = IndexOnDisk();
  int stored = 0;
  for (int i = 0; i < urls.size(); ++i) {
    const bool copy = QFile::exists(CacheDir + QStringLiteral("/%1.cac").arg(ids[i]));
    const bool told =
        run.Errors.contains(urls[i] + ": The copy could not be stored: No space left on device.\n");
    EXPECT_NE(copy, told) << urls[i].toStdString() << "\n" << Said(run);
    // A stored page's line says when it changed; a page that was not stored has none.
    EXPECT_EQ(!LineOf(index, ids[i]).isEmpty(), copy) << urls[i].toStdString();
    if (copy) {
      EXPECT_FALSE(LineOf(index, ids[i]).contains(DateTimeToText(Never) + '|' + DateTimeToText(Never)));
    }
    stored += copy;
  }
  EXPECT_GT(stored, 0);
  EXPECT_LT(stored, urls.size());
  EXPECT_TRUE(run.Errors.contains(
      QStringLiteral("Retrieved 20: %1 changed, %2 failed\n").arg(stored).arg(20 - stored)))
      << Said(run);
  // Every line of ours is about one page, and names it; Qt's own warnings aside.
  for (const QString& line : run.Errors.split('\n', Qt::SkipEmptyParts)) {
    if (line.startsWith("QStandardPaths") || line.startsWith("This plugin")) continue;
    EXPECT_TRUE(line.contains("http://") || line.startsWith("Retrieved ") || line.contains("cache index"))
        << line.toStdString();
  }
  EXPECT_FALSE(run.Errors.contains("IMPORTANT")) << Said(run);
}

TEST_F(BatchStorage, APageThatIsGoneIsStoredMarkedAndCountedFailedWithItsStatus) {
  EnsureCacheIndex();
  Cache = new TmyCache();
  const QString good = Page("a.html");
  const QString gone = server->Url("gone.html");
  const QList<qint32> ids = WriteBatchStart(home, {good, gone});
  const TBatchRun run = RunBatch(PAGEMOLE_PROGRAM, home);
  ASSERT_TRUE(run.Ended) << Said(run);
  EXPECT_EQ(run.ExitCode, 0) << Said(run);
  // python3's server words its 404 in its own way.
  EXPECT_TRUE(QRegularExpression(QRegularExpression::escape(gone) + ": HTTP 404 [A-Za-z ]+\n")
                  .match(run.Errors)
                  .hasMatch())
      << Said(run);
  EXPECT_TRUE(run.Errors.contains("Retrieved 2: 1 changed, 1 failed\n")) << Said(run);
  EXPECT_TRUE(ReadFileBytes(CacheDir + QStringLiteral("/%1.cac").arg(ids[1])).startsWith("HTTP/1.0 404"));
}

TEST_F(BatchStorage, AnAnswerOf304RestoresAMissingLineAndACutLineKeepsItsId) {
  EnsureCacheIndex();
  Cache = new TmyCache();
  const QString url = Page("a.html");
  const QList<qint32> ids = WriteBatchStart(home, {url});
  ASSERT_EQ(RunBatch(PAGEMOLE_PROGRAM, home).ExitCode, 0);
  const QString line = LineOf(IndexOnDisk(), ids[0]);
  ASSERT_FALSE(line.isEmpty());
  const QString cac = CacheDir + QStringLiteral("/%1.cac").arg(ids[0]);
  const QByteArray copy = ReadFileBytes(cac);

  // The line lost: the server answers 304 to the copy's date, and the line comes back.
  WriteFileBytes(CacheIndexFileName(), QStringLiteral("LastID=%1\r\n").arg(ids[0]).toUtf8());
  TBatchRun run = RunBatch(PAGEMOLE_PROGRAM, home);
  EXPECT_EQ(run.ExitCode, 0) << Said(run);
  EXPECT_TRUE(run.Errors.contains("Retrieved 1: 0 changed, 0 failed\n")) << Said(run);
  EXPECT_EQ(ReadFileBytes(cac), copy) << "answered 304, so nothing new was stored";
  EXPECT_TRUE(LineOf(IndexOnDisk(), ids[0]).endsWith("|" + url + "|Page 1"));

  // The line cut inside its date: the page keeps its id and copy, told once.
  WriteFileBytes(
      CacheIndexFileName(),
      QStringLiteral("LastID=%1\r\n%2\r\n").arg(ids[0]).arg(line.left(line.indexOf('=') + 6)).toUtf8());
  run = RunBatch(PAGEMOLE_PROGRAM, home);
  EXPECT_EQ(run.ExitCode, 0) << Said(run);
  EXPECT_EQ(
      run.Errors.count("1 lines of the cache index could not be read fully; their pages keep their copies, "
                       "but their change dates are lost."),
      1)
      << Said(run);
  const TIndexRead after = IndexOnDisk();
  EXPECT_TRUE(LineOf(after, ids[0]).endsWith("|" + url + "|Page 1")) << LineOf(after, ids[0]).toStdString();
  EXPECT_TRUE(after.Lines.contains(QStringLiteral("LastID=%1").arg(ids[0]))) << "no new id drawn";
  EXPECT_EQ(QDir(CacheDir).entryList({"*.cac"}), QStringList{QFileInfo(cac).fileName()});
}

// The program as nobody, who may not write the cache folder; none where the system does not allow it.
TBatchRun RunAsNobody(const TTestHome& Home) {
  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
  env.insert("PAGEMOLE_HOME", Home.Path());
  env.insert("HOME", Home.Path());
  program.setProcessEnvironment(env);
  program.setStandardInputFile(QProcess::nullDevice());
  program.start("setpriv",
                {"--reuid=65534", "--regid=65534", "--clear-groups", PAGEMOLE_PROGRAM, "updateall"});
  program.waitForFinished(60000);
  TBatchRun run;
  run.Ended = program.state() == QProcess::NotRunning && program.exitStatus() == QProcess::NormalExit;
  run.ExitCode = program.exitCode();
  run.Errors = QString::fromUtf8(program.readAllStandardError());
  return run;
}

TEST_F(BatchStorage, ACacheFolderThatMayNotBeWrittenSaysPermissionDenied) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can run the program as nobody";
  EnsureCacheIndex();
  Cache = new TmyCache();
  const QString url = Page("a.html");
  WriteBatchStart(home, {url});
  // The home is nobody's, the cache folder in it stays root's.
  for (const QString& path : {home.Path(), home.Path("start.pmo"), SettingsFileName()})
    if (::chown(QFile::encodeName(path).constData(), 65534, 65534) != 0) GTEST_SKIP() << "chown refused";
  QFile::setPermissions(home.Path(), QFile::permissions(home.Path()) | QFile::ExeOther | QFile::ReadOther);
  const TBatchRun run = RunAsNobody(home);
  if (run.Errors.contains("setpriv")) GTEST_SKIP() << "setpriv is not allowed here: " << Said(run);
  ASSERT_TRUE(run.Ended) << Said(run);
  EXPECT_EQ(run.ExitCode, 3) << Said(run);
  EXPECT_TRUE(run.Errors.contains(url + ": The copy could not be stored: Permission denied.\n")) << Said(run);
  EXPECT_TRUE(
      run.Errors.contains("The cache index could not be written: Permission denied. The old index is kept."))
      << Said(run);
  EXPECT_TRUE(run.Errors.contains("Retrieved 1: 0 changed, 1 failed\n")) << Said(run);
  EXPECT_FALSE(run.Errors.contains("IMPORTANT")) << Said(run);
}

TEST_F(BatchStorage, ASignalOnAFullDiskEndsWithinTwoSecondsAndSaysWhyOnStandardError) {
  TSmallDisk disk(512 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << "no small disk to fill: " << disk.Why().toStdString();
  ASSERT_TRUE(QFile::link(disk.Path(), CacheDir));
  EnsureCacheIndex();
  Cache = new TmyCache();
  const QList<qint32> ids = WriteBatchStart(home, {Page("a.html")}, "AutoOn=1\n");
  // A platform with windows of its own, so a box would wait for a click.
  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) env.remove(name);
  env.insert("QT_QPA_PLATFORM", "minimal");
  env.insert("PAGEMOLE_HOME", home.Path());
  program.setProcessEnvironment(env);
  program.start(PAGEMOLE_PROGRAM, QStringList());
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return QFile::exists(CacheDir + QStringLiteral("/%1.cac").arg(ids[0])); }, 20000))
      << program.readAllStandardError().toStdString();
  disk.Fill(0);
  QElapsedTimer ending;
  ending.start();
  ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
  const bool ended = program.waitForFinished(2000);
  const qint64 took = ending.elapsed();
  if (!ended) {
    program.kill();
    program.waitForFinished();
  }
  EXPECT_TRUE(ended) << "still running after " << took << " ms";
  const QString errors = QString::fromUtf8(program.readAllStandardError());
  EXPECT_TRUE(errors.contains(
      "The cache index could not be written: No space left on device. The old index is kept."))
      << errors.toStdString();
  // What the index could not take, the journal holds.
  EXPECT_FALSE(LineOf(IndexOnDisk(), ids[0]).isEmpty());
}

}  // namespace
