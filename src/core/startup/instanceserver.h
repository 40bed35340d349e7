#pragma once
// The running copy's local socket in the home folder, private to the user: a second start asks it to
// bring the window to the front before it ends.
#include <QLocalServer>
#include <QObject>
#include <functional>

// The socket's file: beside the single-instance lock.
QString InstanceSocketName();

class TInstanceServer : public QObject {
  Q_OBJECT
 public:
  // Listens while it lives; held only by the copy that holds the lock, so a socket file left by a
  // crash is removed first.
  explicit TInstanceServer(std::function<void()> AOnRaise);
  bool Listening() const { return Server.isListening(); }

 private:
  void Accept();

  std::function<void()> OnRaise;
  QLocalServer Server;
};

// Asks the running copy to bring its window to the front; false when none answered in time.
bool AskRunningCopyToRaise(int TimeoutMs = 2000);
