#pragma once
// Desktop notifications through org.freedesktop.Notifications on the session bus. Without a session bus
// (batch mode from cron) nothing is sent and nothing is reported: the notice is a courtesy.
#include <QDBusConnection>
#include <QString>

class TDesktopNotifier {
 public:
  explicit TDesktopNotifier(const QDBusConnection& ABus);
  // Sends without waiting for an answer, so a slow or missing notification service never holds up the
  // window.
  void Notify(const QString& Summary, const QString& Body = QString());

 private:
  QDBusConnection Bus;
};

// The notifier on the session bus, made on first use.
TDesktopNotifier& DesktopNotifier();
// Sends the program's notifications on another bus from now on (tests use a private one).
void UseNotificationBus(const QDBusConnection& Bus);
