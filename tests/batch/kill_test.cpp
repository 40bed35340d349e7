// The real program left running with automatic retrieval, then killed: what it retrieved is in the
// index within seconds, or in its journal at once, so neither a SIGKILL nor a SIGTERM loses the change
// dates.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

#include "app/datetime.h"
#include "app/settings.h"
#include "batch_fixture.h"
#include "cache/cacheindex.h"
#include "cache/cachejournal.h"
#include "cache/indexread.h"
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

namespace {

// Pages that change every few seconds (the even ones) or never, served by a python3 server that notes
// each page, version and time it served in a log.
class TChangingPages {
 public:
  TChangingPages(const QString& Log, double Period) {
    const char* script = R"(
import http.server, sys, time
period, log, start = float(sys.argv[1]), open(sys.argv[2], 'a', buffering=1), time.time()
class Page(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        n = int(self.path.strip('/')[1:].split('.')[0])
        now = time.time()
        version = int((now - start) / period) if n % 2 == 0 else 0
        body = ('<html>page %d version %d</html>' % (n, version)).encode()
        self.send_response(200)
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)
        log.write('%r %d %d\n' % (now, n, version))
    def log_message(self, *args):
        pass
server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Page)
print('port', server.server_address[1], flush=True)
server.serve_forever()
)";
    Process.start("python3", {"-u", "-c", script, QString::number(Period), Log});
    // The line may come in pieces.
    const QRegularExpression serving("port (\\d+)\n");
    QByteArray said;
    while (Port == 0 && Process.waitForReadyRead(10000)) {
      said += Process.readAllStandardOutput();
      if (const auto match = serving.match(QString::fromLatin1(said)); match.hasMatch())
        Port = match.captured(1).toInt();
    }
  }
  ~TChangingPages() {
    Process.kill();
    Process.waitForFinished();
  }
  QString Url(int N) const { return QStringLiteral("http://127.0.0.1:%1/p%2.html").arg(Port).arg(N); }
  int Port = 0;

 private:
  QProcess Process;
};

// When each version of each page was served: the first and the last time, in seconds since the epoch.
QHash<QPair<int, int>, QPair<double, double>> Served(const QString& Log) {
  QHash<QPair<int, int>, QPair<double, double>> served;
  for (const QString& line : QString::fromUtf8(ReadFileBytes(Log)).split('\n', Qt::SkipEmptyParts)) {
    const QStringList fields = line.split(' ');
    if (fields.size() != 3) continue;
    const double at = fields[0].toDouble();
    const QPair<int, int> key{fields[1].toInt(), fields[2].toInt()};
    auto found = served.find(key);
    if (found == served.end())
      served.insert(key, {at, at});
    else
      found->second = at;
  }
  return served;
}

double EpochSeconds(TDateTime Value) {
  const QDateTime wall = DateTimeToQDateTime(Value);
  return QDateTime(wall.date(), wall.time(), Qt::LocalTime).toMSecsSinceEpoch() / 1000.0;
}

// The index on disk holds everything by itself: the journal is nothing but its anchor.
bool IndexComplete() {
  return ReadFileBytes(CacheJournalFileName()) ==
         JournalAnchor(IndexFingerprint(ReadFileBytes(CacheIndexFileName())));
}

TEST(KilledProgram, EveryCopyKeepsTheChangeDateOfTheRetrievalThatWroteItThroughTwentyKills) {
  TTestHome home;
  const QString log = home.Path("served.log");
  // Each version lasts longer than a retrieval's interval and the dates' second, so a copy under the
  // date of the version before it is told apart.
  TChangingPages pages(log, 3.0);
  ASSERT_GT(pages.Port, 0);
  constexpr int Pages = 8;
  QStringList urls;
  for (int n = 0; n < Pages; ++n) urls << pages.Url(n);
  const QList<qint32> ids =
      WriteBatchStart(home, urls, "MaxRetrievalLevel=4\nTimeScale=0\nTimeUnit=1\nAutoOn=1\n");
  const QByteArray settings = ReadFileBytes(SettingsFileName());
  QRandomGenerator random(23);
  int copiesChecked = 0;
  for (int kill = 0; kill < 20; ++kill) {
    WriteFileBytes(SettingsFileName(), settings);
    const std::unique_ptr<QProcess> running = StartProgram(PAGEMOLE_PROGRAM, home, {});
    QTest::qWait(500 + random.bounded(1500));
    ASSERT_EQ(running->state(), QProcess::Running) << running->readAllStandardError().toStdString();
    ::kill(static_cast<pid_t>(running->processId()), SIGKILL);
    running->waitForFinished();

    // A start that retrieves nothing applies what the journal holds and writes the index.
    WriteFileBytes(SettingsFileName(), QByteArray(settings).replace("AutoOn=1", "AutoOn=0"));
    const std::unique_ptr<QProcess> restarted = StartProgram(PAGEMOLE_PROGRAM, home, {});
    ASSERT_TRUE(QTest::qWaitFor(IndexComplete, 10000)) << "kill " << kill;
    const QString errors = QString::fromUtf8(restarted->readAllStandardError());
    EXPECT_FALSE(errors.contains("journal")) << errors.toStdString();
    ::kill(static_cast<pid_t>(restarted->processId()), SIGKILL);
    restarted->waitForFinished();

    const TIndexRead index = ReadCacheIndex(ReadFileBytes(CacheIndexFileName()), {}, {});
    EXPECT_EQ(index.Damaged, 0);
    const auto served = Served(log);
    for (int n = 0; n < Pages; ++n) {
      const QByteArray copy = ReadFileBytes(CacheDir + QStringLiteral("/%1.cac").arg(ids[n]));
      if (copy.isEmpty()) continue;
      const QRegularExpressionMatch body = QRegularExpression("page (\\d+) version (\\d+)").match(copy);
      ASSERT_TRUE(body.hasMatch()) << copy.toStdString();
      const auto when = served.value({body.captured(1).toInt(), body.captured(2).toInt()});
      const auto line = std::find_if(index.Lines.begin(), index.Lines.end(), [&](const QString& Line) {
        return Line.startsWith(QString::number(ids[n]) + '=');
      });
      ASSERT_NE(line, index.Lines.end()) << "kill " << kill << ": no line for a copy of page " << n;
      const double changed = EpochSeconds(*TextToDateTime(line->section('=', 1).section('|', 0, 0)));
      // Written by a retrieval that received this version; the date's text keeps whole seconds.
      EXPECT_GE(changed, when.first - 1.0)
          << "kill " << kill << ", page " << n << ": " << line->toStdString();
      EXPECT_LE(changed, when.second + 2.0)
          << "kill " << kill << ", page " << n << ": " << line->toStdString();
      ++copiesChecked;
    }
  }
  EXPECT_GT(copiesChecked, 20 * Pages / 2);
}

}  // namespace
