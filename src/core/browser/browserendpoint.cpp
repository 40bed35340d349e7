#include "browser/browserendpoint.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSysInfo>
#include <filesystem>
#include <system_error>

#include "app/messages.h"
#include "app/settings.h"
#include "browser/devtools.h"
#include "browser/launchbrowser.h"

namespace {

// A connection on 127.0.0.1 is accepted or refused at once; this only bounds a port that swallows it.
constexpr int EndpointCheckMs = 1000;
constexpr qint64 MostActivePortBytes = 1024;

QSet<qint32> ToldPorts;

QString ProfileFile(const QString& Name) {
  return BrowserProfileFolder() + '/' + Name;
}

std::optional<TActivePort> ReadActivePort() {
  QFile file(ProfileFile("DevToolsActivePort"));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return ParseActivePort(file.read(MostActivePortBytes));
}

}  // namespace

std::optional<TActivePort> ParseActivePort(const QByteArray& Contents) {
  const QList<QByteArray> lines = Contents.trimmed().split('\n');
  if (lines.size() != 2) return std::nullopt;
  bool numeric = false;
  const int port = lines[0].trimmed().toInt(&numeric);
  const QString path = QString::fromLatin1(lines[1].trimmed());
  if (!numeric || port < 1 || port > 65535 || !path.startsWith("/devtools/browser/")) return std::nullopt;
  return TActivePort{port, path};
}

bool OwnBrowserRuns() {
  // Chromium's lock is a symbolic link to "<host>-<pid>"; a killed browser leaves it behind.
  std::error_code error;
  const std::filesystem::path lock =
      std::filesystem::read_symlink(ProfileFile("SingletonLock").toStdString(), error);
  if (error) return false;
  const QString target = QString::fromStdString(lock.string());
  const qsizetype dash = target.lastIndexOf('-');
  bool numeric = false;
  const qint64 pid = target.mid(dash + 1).toLongLong(&numeric);
  return dash > 0 && numeric && pid > 0 && target.left(dash) == QSysInfo::machineHostName() &&
         QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid));
}

TEndpoint FindEndpoint() {
  TEndpoint found;
  // A DevToolsActivePort is written anew at each start; one a killed browser left is not looked at.
  if (OwnBrowserRuns()) {
    const std::optional<TActivePort> active = ReadActivePort();
    // A browser started just now writes its port file a moment after its lock.
    const bool onItsWay = !active && StartedBrowserRuns();
    if (active) {
      const TEndpointVersion version = EndpointVersion(active->Port, EndpointCheckMs);
      if (version.IsDevTools() && version.SocketPath == active->SocketPath) return {active->Port, {}};
    }
    if (!onItsWay)
      found.Problem = "The browser on Pagemole's own profile (" + BrowserProfileFolder() +
                      ") names no port where it answers. Close it and try again.";
  }
  const qint32 port = Settings.DebugPort;
  if (!EndpointAnswers(port, EndpointCheckMs)) return found;
  if (EndpointVersion(port, EndpointCheckMs).IsDevTools()) return {port, {}};
  if (!ToldPorts.contains(port)) {
    ToldPorts.insert(port);
    ReportMessage(QStringLiteral("Something other than a browser answers on port %1.").arg(port));
  }
  return found;
}
