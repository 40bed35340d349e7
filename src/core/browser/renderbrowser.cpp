#include "browser/renderbrowser.h"

#include <unistd.h>

#include <QFileInfo>
#include <QStandardPaths>

#include "app/settings.h"
#include "browser/launchbrowser.h"

QString RenderBrowserProgram() {
  if (!Settings.BrowserPath.isEmpty() && IsChromiumFamily(Settings.BrowserPath)) return Settings.BrowserPath;
  const QString onPath = QStandardPaths::findExecutable(QStringLiteral("chromium"));
  return onPath.isEmpty() ? QStringLiteral("chromium") : onPath;
}

QString RenderProfileFolder() {
  const QString cache = CacheDir.isEmpty() ? DefaultCacheDir() : CacheDir;
  return QFileInfo(cache).absolutePath() + QStringLiteral("/render-profile");
}

QStringList RenderBrowserArguments(const QString& ProfileFolder, TRenderWindow Window,
                                   const QString& Address) {
  QStringList arguments{
      QStringLiteral("--remote-debugging-pipe"),
      QStringLiteral("--user-data-dir=") + ProfileFolder,
      QStringLiteral("--no-first-run"),
      QStringLiteral("--no-default-browser-check"),
      // No calls home, no updates and no sync: it only ever asks for the pages the user watches.
      QStringLiteral("--disable-background-networking"),
      QStringLiteral("--disable-component-update"),
      QStringLiteral("--disable-sync"),
      // The desktop's key ring would otherwise be asked to unlock for the profile's passwords.
      QStringLiteral("--password-store=basic"),
  };
  // The pages go the way the program's own retrievals go.
  if (!Settings.hostHTTP.isEmpty())
    arguments << QStringLiteral("--proxy-server=http://%1:%2")
                     .arg(Settings.hostHTTP)
                     .arg(static_cast<quint16>(Settings.portHTTP));
  // Chromium refuses to start as root with its sandbox on.
  if (geteuid() == 0) arguments << QStringLiteral("--no-sandbox");
  if (Window == TRenderWindow::Headless) arguments.prepend(QStringLiteral("--headless"));
  // Without a page to open it would load its new-tab page.
  arguments << QStringLiteral("--") << Address;
  return arguments;
}
