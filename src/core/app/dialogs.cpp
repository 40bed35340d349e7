/*
 * Holds the one installed dialogs object and the console version it starts with, which writes
 * messages to standard error and answers at once, so a run without a display never waits for a
 * user.
 */
#include "app/dialogs.h"

#include <QTextStream>

#include "app/settings.h"

namespace {

// Built at the first call, so it is ready even for code that runs during static initialisation.
std::unique_ptr<TUserDialogs>& Installed() {
  static std::unique_ptr<TUserDialogs> dialogs = std::make_unique<TConsoleDialogs>();
  return dialogs;
}

void ToStderr(const QString& Text) {
  QTextStream err(stderr);
  err << "pagemole: " << Text << Qt::endl;
}

}  // namespace

TUserDialogs& Dialogs() {
  return *Installed();
}

// The swap leaves the old object in the parameter, which is handed back. The new one must not be
// null, as Dialogs() dereferences it.
std::unique_ptr<TUserDialogs> InstallDialogs(std::unique_ptr<TUserDialogs> Dialogs) {
  Installed().swap(Dialogs);
  return Dialogs;
}

void TConsoleDialogs::MessageBox(const QString& Text, const QString& Caption) {
  // The line already starts with the program's name; only a caption of its own says more.
  ToStderr(Caption.isEmpty() || Caption == ApplicationTitle ? Text : Caption + ": " + Text);
}

void TConsoleDialogs::Information(const QString& Text) {
  ToStderr(Text);
}

TAnswer TConsoleDialogs::ConfirmYesNoCancel(const QString& Text) {
  ToStderr(Text + " (no one to answer: Cancel)");
  return TAnswer::Cancel;
}

TAnswer TConsoleDialogs::ConfirmOkCancel(const QString& Text, const QString&) {
  ToStderr(Text + " (no one to answer: Cancel)");
  return TAnswer::Cancel;
}

QString TConsoleDialogs::OpenFileName(const TFileDialogSpec&) {
  return {};
}
QString TConsoleDialogs::SaveFileName(const TFileDialogSpec&) {
  return {};
}
