/*
 * Sends desktop notices over D-Bus through one notifier shared by the whole program, built at
 * first use unless UseNotificationBus has already supplied one.
 */
#include "app/notifications.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QVariantMap>
#include <memory>

#include "app/settings.h"

namespace {

std::unique_ptr<TDesktopNotifier>& Instance() {
  static std::unique_ptr<TDesktopNotifier> notifier;
  return notifier;
}

}  // namespace

TDesktopNotifier::TDesktopNotifier(const QDBusConnection& ABus) : Bus(ABus) {}

void TDesktopNotifier::Notify(const QString& Summary, const QString& Body) {
  if (!Bus.isConnected()) return;
  // The argument types form the D-Bus signature, so replaces_id has to be unsigned (0u) and the
  // timeout a signed int.
  QDBusMessage call =
      QDBusMessage::createMethodCall("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                     "org.freedesktop.Notifications", "Notify");
  // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout (-1: the server's).
  call << ApplicationTitle << 0u << QStringLiteral("pagemole") << Summary << Body << QStringList()
       << QVariantMap() << -1;
  Bus.asyncCall(call);
}

TDesktopNotifier& DesktopNotifier() {
  if (!Instance()) Instance() = std::make_unique<TDesktopNotifier>(QDBusConnection::sessionBus());
  return *Instance();
}

void UseNotificationBus(const QDBusConnection& Bus) {
  // Destroys the previous notifier, so a reference obtained earlier from DesktopNotifier must not
  // be used after this.
  Instance() = std::make_unique<TDesktopNotifier>(Bus);
}
