#include "browser/launchbrowser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>

#include "app/messages.h"
#include "app/settings.h"
#include "browser/browserendpoint.h"
#include "browser/browserpath.h"

namespace {

constexpr qint64 MostScriptBytes = 64 * 1024;
constexpr qsizetype MostWrappers = 8;

struct TStartedBrowser {
  qint64 Pid = 0;
  QStringList Executables;
};
TStartedBrowser StartedBrowser;

QString Expanded(QString Text, const QHash<QString, QString>& Variables) {
  static const QRegularExpression variable(QStringLiteral(R"(\$\{?([A-Za-z_]\w*)\}?)"));
  QString out;
  qsizetype from = 0;
  for (const QRegularExpressionMatch& m : variable.globalMatch(Text)) {
    out += Text.mid(from, m.capturedStart() - from) + Variables.value(m.captured(1));
    from = m.capturedEnd();
  }
  out += Text.mid(from);
  out.remove(QLatin1Char('"'));
  out.remove(QLatin1Char('\''));
  return out;
}

// A wrapper like Debian's /usr/bin/chromium sets a few variables and ends in "exec $LIBDIR/$APPNAME":
// the running process then has that program as its executable, not the script.
QStringList ExecTargets(const QString& Script) {
  QFile file(Script);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray head = file.read(MostScriptBytes);
  if (!head.startsWith("#!")) return {};
  static const QRegularExpression assignment(
      QStringLiteral(R"(^\s*(?:export\s+)?([A-Za-z_]\w*)=("[^"]*"|'[^']*'|[^\s;]*))"));
  static const QRegularExpression exec(QStringLiteral(R"((?:^|[\s;&|])exec\s+(?:-a\s+\S+\s+)?(\S+))"));
  QHash<QString, QString> variables;
  QStringList targets;
  for (const QString& line : QString::fromUtf8(head).split(QLatin1Char('\n'))) {
    if (const QRegularExpressionMatch m = assignment.match(line); m.hasMatch())
      variables.insert(m.captured(1), Expanded(m.captured(2), variables));
    if (const QRegularExpressionMatch m = exec.match(line); m.hasMatch()) {
      const QFileInfo target(Expanded(m.captured(1), variables));
      if (target.isAbsolute() && target.isFile() && target.isExecutable())
        targets << target.canonicalFilePath();
    }
  }
  return targets;
}

bool ProcessRuns(qint64 Pid, const QStringList& Executables) {
  return Executables.contains(QFileInfo(QStringLiteral("/proc/%1/exe").arg(Pid)).symLinkTarget());
}

bool AnyProcessRuns(const QStringList& Executables) {
  if (Executables.isEmpty()) return false;
  const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString& name : processes) {
    bool numeric = false;
    const qint64 pid = name.toLongLong(&numeric);
    if (numeric && ProcessRuns(pid, Executables)) return true;
  }
  return false;
}

}  // namespace

QStringList BrowserExecutables(const QString& Path) {
  const QFileInfo info(Path);
  if (Path.isEmpty() || !info.isFile()) return {};
  QStringList executables{info.canonicalFilePath()};
  // A wrapper of the user's own may hand over to the distribution's wrapper in turn.
  for (qsizetype next = 0; next < executables.size() && executables.size() <= MostWrappers; ++next)
    for (const QString& target : ExecTargets(executables[next]))
      if (!executables.contains(target)) executables << target;
  return executables;
}

bool IsChromiumFamily(const QString& Path) {
  static const QRegularExpression family(QStringLiteral("chrom|brave|msedge|microsoft-edge|vivaldi|opera"),
                                         QRegularExpression::CaseInsensitiveOption);
  QStringList names = BrowserExecutables(Path);
  names << Path;
  for (const QString& name : names)
    if (QFileInfo(name).fileName().contains(family)) return true;
  return false;
}

QString BrowserProfileFolder() {
  return DataFolder() + QStringLiteral("/browser-profile");
}

bool MakePrivateFolder(const QString& Folder) {
  constexpr QFile::Permissions OwnerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
  // Made with its mode, so it is never readable by others for a moment; one an older version made
  // readable is closed.
  QDir().mkpath(QFileInfo(Folder).absolutePath());
  if (!QFileInfo(Folder).isDir() && !QDir().mkdir(Folder, OwnerOnly)) return false;
  return QFile::setPermissions(Folder, OwnerOnly);
}

bool CanStartProgram(const QString& Program) {
  const QFileInfo info(Program);
  return !Program.isEmpty() && info.isFile() && info.isExecutable();
}

bool StartProgram(const QString& Program, const QStringList& Arguments, qint64* Pid) {
  if (!CanStartProgram(Program)) return false;
  const QFileInfo info(Program);
  QProcess process;
  process.setProgram(info.absoluteFilePath());
  process.setArguments(Arguments);
  process.setStandardInputFile(QProcess::nullDevice());
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  return process.startDetached(Pid);
}

bool StartedBrowserRuns() {
  return StartedBrowser.Pid > 0 && ProcessRuns(StartedBrowser.Pid, StartedBrowser.Executables);
}

bool BrowserRuns() {
  if (FindEndpoint().Port > 0) return true;
  // Any chromium of the user's runs on a profile of its own that the program cannot talk to; other
  // browsers take addresses from a second start, so their running process is what counts.
  const QString path = Settings.BrowserPath;
  return IsChromiumFamily(path) ? OwnBrowserRuns() : AnyProcessRuns(BrowserExecutables(path));
}

TLaunch LaunchBrowser() {
  if (BrowserRuns()) return TLaunch::AlreadyRunning;
  if (const QString path = Settings.BrowserPath; !path.isEmpty() && !CanStartProgram(path)) {
    ReportMessage("The browser " + path + " cannot be started.");
    Settings.BrowserPath.clear();
  }
  if (Settings.BrowserPath.isEmpty() && !IsBatchMode()) AskBrowserPath();
  const QString path = Settings.BrowserPath;
  if (path.isEmpty()) return TLaunch::NotStarted;
  QStringList arguments;
  const bool withEndpoint = IsChromiumFamily(path);
  if (withEndpoint) {
    // A running chromium ignores the debug port of a second start, and newer ones open none on the
    // default profile; the program's own profile gets it, and the user's stays closed. Port 0 lets
    // the browser take a free one and write it into DevToolsActivePort, so no one else can wait on a
    // port we name.
    MakePrivateFolder(BrowserProfileFolder());
    QFile::remove(BrowserProfileFolder() + QStringLiteral("/DevToolsActivePort"));
    arguments << QStringLiteral("--remote-debugging-port=0")
              << QStringLiteral("--user-data-dir=") + BrowserProfileFolder()
              << QStringLiteral("--no-first-run") << QStringLiteral("--no-default-browser-check");
  }
  qint64 pid = 0;
  if (!StartProgram(path, arguments, &pid)) return TLaunch::NotStarted;
  if (withEndpoint) StartedBrowser = {pid, BrowserExecutables(path)};
  return TLaunch::Started;
}
