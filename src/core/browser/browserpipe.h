#pragma once
// A browser as a child process of ours that speaks the DevTools protocol over two pipes: it reads our
// commands from its file descriptor 3 and writes its messages to 4. No port is opened, so no other
// program on the machine can drive it. The process is ours, not detached: we see it die, and it and
// every process it starts end with us.
#include <QObject>
#include <QProcess>
#include <QSocketNotifier>
#include <QStringList>
#include <memory>

#include "browser/devtoolsreader.h"

class TBrowserPipe : public QObject {
  Q_OBJECT
 public:
  explicit TBrowserPipe(qsizetype MostMessageBytes, QObject* Parent = nullptr);
  // Kills the browser with all its processes and waits for it, without a Stopped signal.
  ~TBrowserPipe() override;

  // Starts the program; false with the reason when it could not be started.
  bool Start(const QString& Program, const QStringList& Arguments, QString* Reason);
  // One message; kept until the browser reads it.
  void Send(const QByteArray& Json);
  // Ends the browser at once; Stopped follows with the reason, as when it ends by itself.
  void Stop(const QString& Reason);
  bool Running() const { return State == TState::Running; }
  qint64 ProcessId() const { return Running() ? Process.processId() : 0; }

 signals:
  // Every message read, in order.
  void MessageArrived(const TDevToolsMessage& Message);
  // Once, when the browser has ended: it exited, was killed, closed the pipe or sent what we do not take.
  void Stopped(const QString& Reason);

 private:
  enum class TState { Idle, Running, Ended };
  void ReadMessages();
  void WritePending();
  void PipeClosed();
  void Exited(int ExitCode, QProcess::ExitStatus Status);
  void Kill();

  QProcess Process;
  TDevToolsReader Reader;
  TState State = TState::Idle;
  qint64 Group = 0;      // the browser's process group, which every process it starts is in
  int ToBrowser = -1;    // our end of the browser's descriptor 3
  int FromBrowser = -1;  // our end of its descriptor 4
  std::unique_ptr<QSocketNotifier> Readable;
  std::unique_ptr<QSocketNotifier> Writable;
  QByteArray Outgoing;
  bool ClosedSeen = false;
};
