/*
 * Sets up and runs the real program against local servers. A server object starts a python3 child,
 * learns its port from the child's output and builds URLs from it. WriteBatchStart prepares the
 * home folder that StartProgram then hands to the program through its environment, so it has to
 * come first. RunBatch wraps StartProgram, waits for the end and collects the outcome.
 */
#include "batch_fixture.h"

#include <unistd.h>

#include <QRegularExpression>
#include <csignal>

#include "app/settings.h"
#include "cache/cacheindex.h"
#include "documents/outlinefiles.h"
#include "model/kestitem.h"
#include "testsupport.h"

namespace {

// Starts a server process that says "port N" once it listens, and returns N (0 when it never says so).
int StartServer(QProcess& Process, const QStringList& Arguments) {
  // Merged, so the port line is found whether the server prints it to standard output or to
  // standard error.
  Process.setProcessChannelMode(QProcess::MergedChannels);
  Process.start("python3", Arguments);
  const QRegularExpression serving("port (\\d+)");
  QByteArray said;
  while (Process.waitForReadyRead(10000)) {
    // Output can arrive in pieces, so the search runs over everything read so far. Each wait lasts
    // at most 10 seconds; a timeout or the server's exit ends the loop.
    said += Process.readAll();
    if (const auto match = serving.match(QString::fromLatin1(said)); match.hasMatch())
      return match.captured(1).toInt();
  }
  return 0;
}

void StopServer(QProcess& Process) {
  Process.kill();
  // Waits until the killed process is gone, so the QProcess member isn't destroyed while its child
  // still runs.
  Process.waitForFinished();
}

// Takes one client at a time and reads up to the blank line that ends the request headers before
// answering. The answer file is opened anew per request, so a test can change the answer while the
// server runs.
const char* const CannedServerScript = R"(
import socket, sys
listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(16)
print("port", listener.getsockname()[1], flush=True)
while True:
    client, _ = listener.accept()
    request = b""
    while b"\r\n\r\n" not in request:
        more = client.recv(4096)
        if not more:
            break
        request += more
    with open(sys.argv[1], "rb") as answer:
        client.sendall(answer.read())
    client.close()
)";

}  // namespace

THttpServer::THttpServer(const QString& Folder) {
  Process.setWorkingDirectory(Folder);
  // Port 0 lets the system pick a free port, and -u keeps python from holding back the line that
  // StartServer waits for.
  Port = StartServer(Process, {"-u", "-m", "http.server", "--bind", "127.0.0.1", "0"});
}

THttpServer::~THttpServer() {
  StopServer(Process);
}

QString THttpServer::Url(const QString& Name) const {
  return QStringLiteral("http://127.0.0.1:%1/%2").arg(Port).arg(Name);
}

TCannedServer::TCannedServer(const QString& AnswerFile) {
  Port = StartServer(Process, {"-u", "-c", CannedServerScript, AnswerFile});
}

TCannedServer::~TCannedServer() {
  StopServer(Process);
}

QString TCannedServer::Url(const QString& Name) const {
  return QStringLiteral("http://127.0.0.1:%1/%2").arg(Port).arg(Name);
}

QList<qint32> WriteBatchStart(TTestHome& Home, const QStringList& Paths, const QByteArray& Extra) {
  QList<qint32> ids;
  {
    // This block ends the owner's life, and with it the items', before the cache index is deleted
    // below.
    TFakeOwner owner;
    for (const QString& path : Paths) {
      auto page = std::make_unique<TmyKestrineItem>(&owner.Status);
      DrawCacheID(page.get());
      // The id is added to the list only afterwards, so the first item gets 0 + 1, "Page 1".
      page->Title = "Page " + QString::number(ids.size() + 1);
      page->Path = path;
      ids << page->CacheID;
      // Copied first, because page may already be moved from when the other arguments of Add are
      // evaluated.
      const QString title = page->Title;
      owner.Document.Outline1.Add(0, title, std::move(page));
    }
    WriteDocument(&owner.Document, Home.Path("start.pmo"));
  }
  delete Cache;  // writes the index the program starts from
  Cache = nullptr;
  // Retrieve has to stay the last section here, or the lines in Extra would land in another one.
  WriteFileBytes(SettingsFileName(),
                 ("[Registration]\nAlreadySetup=1\nLastInstalled=A51\nStampID=" + StampID +
                  "\n[Browser]\nBrowserPath=/usr/bin/true\n[Startup]\nLoadPath=" + Home.Path("start.pmo") +
                  "\n[Retrieve]\nMaxRetrievalLevel=1\n")
                         .toUtf8() +
                     Extra);
  return ids;
}

std::unique_ptr<QProcess> StartProgram(const QString& Program, const TTestHome& Home,
                                       const QStringList& Arguments, rlim_t FileSizeLimit) {
  auto started = std::make_unique<QProcess>();
  QProcess& program = *started;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
  env.insert("PAGEMOLE_HOME", Home.Path());
  program.setProcessEnvironment(env);
  program.setStandardInputFile(QProcess::nullDevice());
  // Runs in the child just before the program is executed, so the test process keeps its own
  // limits. An ignored signal stays ignored in the executed program.
  program.setChildProcessModifier([FileSizeLimit] {
    // As on a nearly full disk: writes past the limit fail instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    // Reads the present limits first so that only the soft one changes and the hard one is passed
    // back as it was.
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = FileSizeLimit;
    setrlimit(RLIMIT_FSIZE, &limit);
  });
  program.start(Program, Arguments);
  program.waitForStarted();
  return started;
}

TBatchRun RunBatch(const QString& Program, const TTestHome& Home, rlim_t FileSizeLimit) {
  const std::unique_ptr<QProcess> started = StartProgram(Program, Home, {"updateall"}, FileSizeLimit);
  QProcess& program = *started;
  program.waitForFinished(120000);
  TBatchRun run;
  // Judged by the process state, not by the result of the wait: a run still going after two
  // minutes or ended by a crash leaves Ended false.
  run.Ended = program.state() == QProcess::NotRunning && program.exitStatus() == QProcess::NormalExit;
  if (!run.Ended) {
    program.kill();
    program.waitForFinished();
  }
  // The exit code means something only when Ended is true.
  run.ExitCode = program.exitCode();
  run.Errors = QString::fromUtf8(program.readAllStandardError());
  return run;
}
