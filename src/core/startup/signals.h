#pragma once
// SIGTERM, SIGINT and SIGHUP (a logout, a shutdown, a terminal closed) turned into a Qt signal, so the
// program ends through its closing steps instead of dying with its changes. The handler only writes to
// a socket pair; the event loop reads it.
#include <QObject>
#include <QSocketNotifier>
#include <memory>

class TTerminationSignals : public QObject {
  Q_OBJECT
 public:
  // Installs the handlers; the ones before come back when the object goes.
  TTerminationSignals();
  ~TTerminationSignals() override;

 signals:
  void Received(int Signal);

 private:
  void ReadSignal();

  std::unique_ptr<QSocketNotifier> Notifier;
};
