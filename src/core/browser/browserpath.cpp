#include "browser/browserpath.h"

#include <QFileInfo>
#include <QStandardPaths>

#include "app/dialogs.h"
#include "app/inifile.h"
#include "app/messages.h"
#include "app/settings.h"

QString BrowserFolderOnPath() {
  for (const char* name :
       {"x-www-browser", "firefox", "firefox-esr", "chromium", "google-chrome", "epiphany"}) {
    const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (!found.isEmpty()) return QFileInfo(found).absolutePath();
  }
  return {};
}

void AskBrowserPath() {
  ReportMessage(ApplicationTitle + " will now ask you where your Netscape browser is.");
  TFileDialogSpec spec;
  spec.Title = "Please Locate Your Netscape Browser";
  spec.FileName = "Netscape.exe";
  spec.Filter = "Browsers (*.EXE)|*.EXE";
  // Linux programs carry no ".EXE": the dialog lists executable files instead.
  spec.ExecutablesOnly = true;
  spec.InitialDir = BrowserFolderOnPath();
  const QString chosen = Dialogs().OpenFileName(spec);
  if (chosen.isEmpty()) return;
  Settings.BrowserPath = chosen;
  TIniFile(SettingsFileName()).WriteString("Browser", "BrowserPath", chosen);
}
