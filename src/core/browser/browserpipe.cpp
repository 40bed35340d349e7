#include "browser/browserpipe.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <QTimer>
#include <cerrno>

namespace {

// A few reads per wake-up keep the event loop turning while a large page comes through.
constexpr qsizetype ReadChunk = 64 * 1024;
constexpr int ReadsPerWakeUp = 16;
// A browser that closed its end of the pipe is given this long to exit by itself.
constexpr int ExitAfterCloseMs = 1000;
constexpr int KilledExitMs = 5000;

// The browser's own descriptors 3 and 4 are made with dup2, which leaves a descriptor that is already 3
// or 4 close-on-exec, or overwrites the other end: both are moved above 4 first.
int MovedAbove4(int Fd) {
  const int moved = fcntl(Fd, F_DUPFD_CLOEXEC, 5);
  close(Fd);
  return moved;
}

// A write to a browser that has gone raises SIGPIPE, which would end the whole program: it is held back
// for the write and taken off again.
ssize_t WriteWithoutSigpipe(int Fd, const char* Data, size_t Size) {
  sigset_t pipeSignal, old;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &old);
  const ssize_t written = write(Fd, Data, Size);
  const int error = errno;
  if (written < 0 && error == EPIPE) {
    const timespec none{};
    sigtimedwait(&pipeSignal, nullptr, &none);
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  errno = error;
  return written;
}

}  // namespace

TBrowserPipe::TBrowserPipe(qsizetype MostMessageBytes, QObject* Parent)
    : QObject(Parent), Reader(MostMessageBytes) {
  connect(&Process, &QProcess::finished, this, &TBrowserPipe::Exited);
}

TBrowserPipe::~TBrowserPipe() {
  Kill();
}

bool TBrowserPipe::Start(const QString& Program, const QStringList& Arguments, QString* Reason) {
  int toBrowser[2], fromBrowser[2];
  if (pipe2(toBrowser, O_CLOEXEC) != 0) {
    *Reason = QStringLiteral("no pipe could be made for it");
    return false;
  }
  if (pipe2(fromBrowser, O_CLOEXEC) != 0) {
    close(toBrowser[0]);
    close(toBrowser[1]);
    *Reason = QStringLiteral("no pipe could be made for it");
    return false;
  }
  const int browserReads = MovedAbove4(toBrowser[0]);
  const int browserWrites = MovedAbove4(fromBrowser[1]);
  ToBrowser = toBrowser[1];
  FromBrowser = fromBrowser[0];
  fcntl(ToBrowser, F_SETFL, O_NONBLOCK);
  fcntl(FromBrowser, F_SETFL, O_NONBLOCK);

  Process.setProgram(Program);
  Process.setArguments(Arguments);
  Process.setStandardInputFile(QProcess::nullDevice());
  Process.setStandardOutputFile(QProcess::nullDevice());
  Process.setStandardErrorFile(QProcess::nullDevice());
  // Runs in the child between fork and exec. Its own process group lets one signal end every process
  // the browser starts; the death signal ends it should this program be killed without a word.
  Process.setChildProcessModifier([browserReads, browserWrites] {
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    dup2(browserReads, 3);
    dup2(browserWrites, 4);
  });
  Process.start();
  const bool started = Process.waitForStarted();
  close(browserReads);
  close(browserWrites);
  if (!started) {
    *Reason = QStringLiteral("it could not be started (%1)").arg(Process.errorString());
    Kill();
    return false;
  }
  State = TState::Running;
  Group = Process.processId();
  Readable = std::make_unique<QSocketNotifier>(FromBrowser, QSocketNotifier::Read);
  connect(Readable.get(), &QSocketNotifier::activated, this, &TBrowserPipe::ReadMessages);
  Writable = std::make_unique<QSocketNotifier>(ToBrowser, QSocketNotifier::Write);
  Writable->setEnabled(false);
  connect(Writable.get(), &QSocketNotifier::activated, this, &TBrowserPipe::WritePending);
  return true;
}

void TBrowserPipe::Send(const QByteArray& Json) {
  if (!Running()) return;
  Outgoing += Json;
  Outgoing += '\0';
  WritePending();
}

void TBrowserPipe::WritePending() {
  while (Running() && !Outgoing.isEmpty()) {
    const ssize_t written = WriteWithoutSigpipe(ToBrowser, Outgoing.constData(), size_t(Outgoing.size()));
    if (written > 0) {
      Outgoing.remove(0, written);
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && errno == EAGAIN) {
      Writable->setEnabled(true);
      return;
    } else {
      Outgoing.clear();
      PipeClosed();
      return;
    }
  }
  if (Writable) Writable->setEnabled(false);
}

void TBrowserPipe::ReadMessages() {
  char buffer[ReadChunk];
  for (int reads = 0; Running() && reads < ReadsPerWakeUp; ++reads) {
    const ssize_t got = read(FromBrowser, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return;
    if (got == 0) {
      Readable->setEnabled(false);
      PipeClosed();
      return;
    }
    const TDevToolsReader::TRead read = Reader.Feed(QByteArrayView(buffer, got));
    for (const TDevToolsMessage& message : read.Messages) {
      if (!Running()) return;
      emit MessageArrived(message);
    }
    if (!read.Fault.isEmpty()) Stop(read.Fault);
  }
}

void TBrowserPipe::PipeClosed() {
  if (ClosedSeen) return;
  ClosedSeen = true;
  // Told from the event loop, never from within a Send, and after the exit it most likely means, whose
  // reason says more.
  QTimer::singleShot(ExitAfterCloseMs, this, [this] { Stop(QStringLiteral("it closed the pipe")); });
}

void TBrowserPipe::Exited(int ExitCode, QProcess::ExitStatus Status) {
  if (!Running()) return;
  // What it wrote before it went still counts.
  if (Readable && Readable->isEnabled()) ReadMessages();
  if (!Running()) return;
  Stop(Status == QProcess::CrashExit ? QStringLiteral("it was ended by signal %1").arg(ExitCode)
                                     : QStringLiteral("it exited with code %1").arg(ExitCode));
}

void TBrowserPipe::Stop(const QString& Reason) {
  if (!Running()) return;
  Kill();
  emit Stopped(Reason);
}

void TBrowserPipe::Kill() {
  State = TState::Ended;
  // Also when the browser itself has gone: the processes it started may still run.
  if (Group > 0) kill(-pid_t(Group), SIGKILL);
  Group = 0;
  if (Process.state() != QProcess::NotRunning) {
    Process.kill();
    Process.waitForFinished(KilledExitMs);
  }
  Readable.reset();
  Writable.reset();
  for (int* fd : {&ToBrowser, &FromBrowser}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
  Outgoing.clear();
}
