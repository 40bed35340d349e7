/*
 * Serves test pages, drives a renderer against them and reads process facts from /proc.
 * TPageServer collects a request up to its blank line, then Serve logs it and leaves it hanging,
 * holds it for a group or passes it to Answer. RenderAndWait and AskAndWait turn callbacks into
 * return values by running the event loop, which also lets the server answer meanwhile. A suite
 * calls StartSharedBrowser before its first test, as SetUp uses what it made, and
 * StopSharedBrowser after the last.
 */
#include "render_fixture.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTimer>

#include "app/settings.h"
#include "browser/loginwindow.h"
#include "server_fixture.h"
#include "testsupport.h"

// The timeout puts the change after the load event's handlers, so a renderer that reads the page
// right at load still finds "loading".
const QByteArray WrittenPage =
    "<!doctype html><html><body><div id=\"out\">loading</div><script>"
    "addEventListener('load', () => setTimeout(() => {"
    " document.getElementById('out').textContent = 'written after load'; }, 0));"
    "</script></body></html>";
// The page's query is passed on to /price.json, which the suite must serve itself for a price to
// appear.
const QByteArray PricePage =
    "<!doctype html><html><body><div id=\"out\">loading</div><script>"
    "fetch('/price.json' + location.search).then(r => r.json())"
    ".then(j => { document.getElementById('out').textContent = 'price ' + j.price; });"
    "</script></body></html>";
const QByteArray UnsettledPage =
    "<!doctype html><html><body><div id=\"out\">loading</div><script>"
    "document.getElementById('out').textContent = 'partial'; fetch('/hang');"
    "</script></body></html>";

TPageServer::TPageServer() {
  connect(&Server, &QTcpServer::newConnection, this, [this] {
    // One signal may stand for several connections, so all that are pending are taken.
    while (QTcpSocket* client = Server.nextPendingConnection()) {
      auto request = std::make_shared<QByteArray>();
      connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
      connect(client, &QTcpSocket::readyRead, this, [this, client, request] {
        // Bytes after the blank line are ignored, so a request is served once.
        if (request->contains("\r\n\r\n")) return;
        *request += client->readAll();
        // "GET /price?x=1 HTTP/1.1" gives "/price?x=1"; a request without a second word gives an
        // empty path.
        if (request->contains("\r\n\r\n")) Serve(client, request->split(' ').value(1));
      });
    }
  });
  Server.listen(QHostAddress::LocalHost, 0);
}

QString TPageServer::Url(const QByteArray& Path) const {
  return "http://127.0.0.1:" + QString::number(Server.serverPort()) + QString::fromUtf8(Path);
}

void TPageServer::Page(const QByteArray& Path, const QByteArray& Body, const QByteArray& Type,
                       const QByteArray& Headers) {
  Pages.insert(Path, TPage{Body, Type, Headers});
}

bool TPageServer::WasRequested(const QByteArray& Path) const {
  for (const QByteArray& requested : Requested)
    if (requested.split('?').first() == Path) return true;
  return false;
}

void TPageServer::Serve(QTcpSocket* Client, const QByteArray& Path) {
  Requested << Path;
  for (const QByteArray& hung : std::as_const(Hung)) {
    if (!Path.startsWith(hung)) continue;
    ++OpenHung;
    connect(Client, &QTcpSocket::disconnected, this, [this] { --OpenHung; });
    return;
  }
  // Every path starts with an empty prefix, so an empty Together has to be tested first.
  if (Together.isEmpty() || !Path.startsWith(Together)) {
    Answer(Client, Path);
    return;
  }
  Waiting << std::pair{Client, Path};
  // The count is taken before the group is released, so it includes the request that completes it.
  // With TogetherCount 3, two requests wait, the third frees all three, and a fourth starts a new
  // group.
  MostTogether = std::max(MostTogether, int(Waiting.size()));
  if (Waiting.size() < TogetherCount) return;
  for (const auto& [client, path] : std::as_const(Waiting)) Answer(client, path);
  Waiting.clear();
}

void TPageServer::Answer(QTcpSocket* Client, const QByteArray& Path) {
  const auto page = Pages.constFind(Path.split('?').first());
  const bool found = page != Pages.constEnd();
  const QByteArray body = found ? page->Body : QByteArray("not here");
  // A page's extra headers go in as they are, so each must end with its own line break. An unknown
  // path gets a 404 with a short body.
  Client->write(QByteArray(found ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n") +
                "Content-Type: " + (found ? page->Type : QByteArray("text/plain")) + "\r\n" +
                (found ? page->Headers : QByteArray()) + "Content-Length: " +
                QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
  Client->disconnectFromHost();
}

void WriteStandInBrowser(const QString& Path, const QByteArray& Behaviour) {
  WriteFileBytes(Path, "#!/usr/bin/env python3\nimport os, sys, time\n" + Behaviour + "\n");
  // Without the execute bit the script could not be started as a program.
  QFile::setPermissions(Path, QFile::permissions(Path) | QFileDevice::ExeOwner);
}

std::optional<TRenderResult> RenderAndWait(TRenderer& Renderer, const TRenderRequest& Request, int LimitMs) {
  std::optional<TRenderResult> result;
  // A 0 from Render counts as not started, so there is nothing to wait for.
  if (Renderer.Render(Request, [&result](const TRenderResult& Done) { result = Done; }) == 0) return {};
  WaitFor([&] { return result.has_value(); }, LimitMs);
  return result;
}

// Only a missing answer, a missing browser or a stopped one count; any other outcome, a failed
// render included, gives an empty string.
QString BrowserUnavailable(const std::optional<TRenderResult>& First) {
  if (!First) return QStringLiteral("no answer");
  if (First->Outcome == TRenderOutcome::NoBrowser || First->Outcome == TRenderOutcome::BrowserStopped)
    return First->Reason;
  return {};
}

TDevToolsReply AskAndWait(TDevToolsSession& Session, const QString& Method, const QJsonObject& Params,
                          const QString& SessionId) {
  std::optional<TDevToolsReply> reply;
  QObject context;
  Session.Send(Method, Params, SessionId, &context, [&reply](const TDevToolsReply& Reply) { reply = Reply; });
  WaitFor([&reply] { return reply.has_value(); });
  // When the wait runs out, the caller gets a reply with the text "no answer" instead of an empty
  // optional.
  return reply.value_or(TDevToolsReply{{}, QStringLiteral("no answer"), false});
}

bool CloseLogInWindow(TRenderer& Renderer) {
  if (!Renderer.LogInWindow()) return false;
  TDevToolsSession& browser = Renderer.LogInWindow()->Session();
  const QJsonArray targets =
      AskAndWait(browser, "Target.getTargets", {}).Result.value("targetInfos").toArray();
  for (const QJsonValue& target : targets)
    if (target["type"] == "page")
      AskAndWait(browser, "Target.closeTarget", {{"targetId", target["targetId"]}});
  return WaitFor([&Renderer] { return !Renderer.LogInWindow(); });
}

QByteArray BodyOf(const QByteArray& Response) {
  const qsizetype end = Response.indexOf("\r\n\r\n");
  return end < 0 ? QByteArray() : Response.mid(end + 4);
}

QList<qint64> LiveProcessesOfGroup(qint64 Group) {
  QList<qint64> live;
  for (const QString& name : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool numeric = false;
    const qint64 pid = name.toLongLong(&numeric);
    if (!numeric) continue;
    // "pid (name) state ppid pgrp ...": the name may hold blanks and parentheses of its own.
    const QByteArray stat = ReadFileBytes("/proc/" + name + "/stat");
    // Cutting after the last parenthesis keeps the fields in place whatever the name holds: "12
    // (a) b) S 1 7" gives S, 1, 7, with the group third. An empty read, as from a process that has
    // just ended, has too few fields and is passed over.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() > 2 && fields[0] != "Z" && fields[2].toLongLong() == Group) live << pid;
  }
  return live;
}

QSet<QByteArray> ListeningSocketInodes() {
  QSet<QByteArray> inodes;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    const QList<QByteArray> lines = ReadFileBytes(table).split('\n');
    // The first line is the table's heading. Columns are padded with blanks, which simplified()
    // reduces to one so that the field numbers hold.
    for (const QByteArray& line : lines.mid(1)) {
      const QList<QByteArray> fields = line.simplified().split(' ');
      if (fields.size() > 9 && fields[3] == "0A") inodes << fields[9];
    }
  }
  return inodes;
}

QSet<QByteArray> SocketInodesOf(qint64 Pid) {
  QSet<QByteArray> inodes;
  const QString folder = QString("/proc/%1/fd").arg(Pid);
  // Links to sockets do not lead to regular files, so QDir lists them only with the System filter.
  for (const QString& fd : QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::System | QDir::Files)) {
    char target[128] = {};
    const QByteArray link = QFile::encodeName(folder + "/" + fd);
    const ssize_t size = readlink(link.constData(), target, sizeof target - 1);
    const QByteArray text(target, size > 0 ? size : 0);
    // "socket:[4711]" becomes "4711", the same form ListeningSocketInodes returns, so the two sets
    // can be intersected.
    if (text.startsWith("socket:[")) inodes << text.mid(8).chopped(1);
  }
  return inodes;
}

void ResetPeakMemory() {
  QFile clear("/proc/self/clear_refs");
  // If the file cannot be opened, the peak stays as it was and the next reading covers earlier
  // work too.
  if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

qint64 PeakMemoryKb() {
  for (const QByteArray& line : ReadFileBytes("/proc/self/status").split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLongLong();
  return 0;
}

void TSharedBrowserTest::StartSharedBrowser(const std::function<void(TPageServer&)>& Pages) {
  Home = new TTestHome();
  Site = new TPageServer();
  Shared = new TRenderer();
  Site->Page("/price", PricePage);
  Site->Page("/unsettled", UnsettledPage);
  Site->Hung << "/hang";
  // The suite's pages come after the shared ones and can replace them. They should include
  // /written, which the first render asks for.
  Pages(*Site);
  Unavailable = BrowserUnavailable(RenderAndWait(*Shared, {Site->Url("/written"), {}}, 60000));
}

void TSharedBrowserTest::StopSharedBrowser() {
  // The renderer goes first, while the server and the home it worked with still exist.
  delete Shared;
  delete Site;
  delete Home;
}

void TSharedBrowserTest::SetUp() {
  if (!Unavailable.isEmpty())
    GTEST_SKIP() << "skipped: chromium cannot start here: " << Unavailable.toStdString();
  // Settings and the request log start afresh for each test. Pages, Hung, Together and the
  // server's counters carry over, so a test that changes them must put them back.
  Settings = TSettings();
  Site->Requested.clear();
}
