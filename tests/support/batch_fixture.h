#pragma once
// What the tests of the real program in batch mode share: a real HTTP server on 127.0.0.1, a startup
// document of page items, the settings of a settled installation, and a run of the program as cron
// would start it (no display, no terminal).
#include <sys/resource.h>

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>

class TTestHome;

// python3's http.server on a free port, serving one folder; stopped when the object goes.
class THttpServer {
 public:
  explicit THttpServer(const QString& Folder);
  ~THttpServer();
  QString Url(const QString& Name) const;
  int Port = 0;

 private:
  QProcess Process;
};

// A server of ours on 127.0.0.1 for answers no ordinary server gives: every request gets the bytes that
// AnswerFile holds at that moment, and the connection closes. Stopped when the object goes.
class TCannedServer {
 public:
  explicit TCannedServer(const QString& AnswerFile);
  ~TCannedServer();
  QString Url(const QString& Name) const;
  int Port = 0;

 private:
  QProcess Process;
};

// Writes a document of one page item per path at Home's "start.pmo", each item titled "Page <n>", the
// index the program starts from, and settings that load the document at start; Extra is appended to
// the settings' Retrieve section. Returns the items' cache ids.
QList<qint32> WriteBatchStart(TTestHome& Home, const QStringList& Paths, const QByteArray& Extra = {});

struct TBatchRun {
  bool Ended = false;
  int ExitCode = -1;
  QString Errors;  // standard error
};

// Starts Program with Arguments on Home; FileSizeLimit bounds every file the program writes.
std::unique_ptr<QProcess> StartProgram(const QString& Program, const TTestHome& Home,
                                       const QStringList& Arguments = {"updateall"},
                                       rlim_t FileSizeLimit = RLIM_INFINITY);
// The program in batch mode, waiting for its end.
TBatchRun RunBatch(const QString& Program, const TTestHome& Home, rlim_t FileSizeLimit = RLIM_INFINITY);
