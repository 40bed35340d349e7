/*
 * Finds a browser to propose, asks the user for one and stores the answer. The proposal comes from
 * the desktop's default, resolved through its desktop entry to a program, and failing that from a
 * list of known names. Each step that finds nothing returns an empty text, which sends the search
 * on to the next. Only AskBrowserPath changes settings.
 */
#include "browser/browserpath.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "app/dialogs.h"
#include "app/inifile.h"
#include "app/messages.h"
#include "app/settings.h"

namespace {

// xdg-settings is a shell script that answers at once; a desktop that hangs it does not hold the prompt.
constexpr int DesktopAnswerMs = 1000;

QString DesktopDefaultBrowser() {
  QProcess settings;
  settings.start(QStringLiteral("xdg-settings"),
                 {QStringLiteral("get"), QStringLiteral("default-web-browser")});
  // False also when xdg-settings could not be started; the search then goes on with the known
  // names.
  if (!settings.waitForFinished(DesktopAnswerMs)) {
    settings.kill();
    // Lets the killed process end before its QProcess is destroyed.
    settings.waitForFinished(DesktopAnswerMs);
    return {};
  }
  const QString entry = QString::fromUtf8(settings.readAllStandardOutput()).trimmed();
  // Only a bare file name is looked up among the applications, not a path.
  if (entry.isEmpty() || entry.contains(QLatin1Char('/'))) return {};
  return DesktopEntryProgram(QStandardPaths::locate(QStandardPaths::ApplicationsLocation, entry));
}

}  // namespace

QString DesktopEntryProgram(const QString& DesktopFile) {
  QFile file(DesktopFile);
  if (DesktopFile.isEmpty() || !file.open(QIODevice::ReadOnly)) return {};
  bool inEntry = false;
  while (!file.atEnd()) {
    const QString line = QString::fromUtf8(file.readLine(4096)).trimmed();
    // Other groups, such as desktop actions, may have Exec lines of their own, which must not be
    // taken.
    if (line.startsWith(QLatin1Char('['))) inEntry = line == QLatin1String("[Desktop Entry]");
    if (!inEntry || !line.startsWith(QLatin1String("Exec="))) continue;
    // Keeps the first word without its quotes: Exec=firefox %u gives firefox.
    QString program = line.mid(5).section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
    program.remove(QLatin1Char('"'));
    return program.isEmpty() ? QString() : QStandardPaths::findExecutable(program);
  }
  return {};
}

QString BrowserOnPath() {
  if (const QString chosen = DesktopDefaultBrowser(); !chosen.isEmpty()) return chosen;
  for (const char* name : {"chromium", "firefox-esr", "firefox", "google-chrome", "epiphany"}) {
    const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (!found.isEmpty()) return found;
  }
  return {};
}

TFileDialogSpec BrowserFileSpec(const QString& Current) {
  TFileDialogSpec spec;
  spec.Title = "Please Locate Your Netscape Browser";
  spec.FileName = "Netscape.exe";
  spec.Filter = "Browsers (*.EXE)|*.EXE";
  // Linux programs carry no ".EXE": the dialog lists executable files instead.
  spec.ExecutablesOnly = true;
  // A stored name that does not exist would start nothing, however often the user loads.
  spec.MustExist = true;
  // With no browser to propose, the file name set above stays.
  if (const QString found = Current.isEmpty() ? BrowserOnPath() : Current; !found.isEmpty()) {
    spec.InitialDir = QFileInfo(found).absolutePath();
    spec.FileName = QFileInfo(found).fileName();
  }
  return spec;
}

void AskBrowserPath() {
  ReportMessage(ApplicationTitle + " will now ask you where your Netscape browser is.");
  const QString chosen = Dialogs().OpenFileName(BrowserFileSpec(QString()));
  // Comes before the early return so that a refusal is recorded too.
  RememberBrowserChoice(!chosen.isEmpty());
  if (chosen.isEmpty()) return;
  // The first store serves this run, the second the next start.
  Settings.BrowserPath = chosen;
  TIniFile(SettingsFileName()).WriteString("Browser", "BrowserPath", chosen);
}
