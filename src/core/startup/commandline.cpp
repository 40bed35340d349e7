/*
 * Looks at the first argument alone to decide whether the program answers with a text instead of
 * starting; the text is returned, and printing it is left to the caller.
 */
#include "startup/commandline.h"

#include "app/settings.h"

namespace {

QString VersionText() {
  return ApplicationTitle + QStringLiteral(" ") + ProgramVersionTag + QStringLiteral("\n");
}

QString HelpText() {
  return QStringLiteral(
      "Usage: pagemole [updateall | --help | --version]\n"
      "Watches web pages and marks the ones that changed since you last looked.\n"
      "\n"
      "  updateall   retrieve every page of the startup document, store the changes and quit\n"
      "  --help      show this text and quit\n"
      "  --version   show the program's version and quit\n"
      "\n"
      "Settings: $XDG_CONFIG_HOME/pagemole/pagemole.ini; cached pages: $XDG_DATA_HOME/pagemole/pm_cache\n"
      "(both in $PAGEMOLE_HOME when it is set).\n");
}

}  // namespace

std::optional<QString> CommandLineAnswer(const QStringList& Arguments) {
  if (Arguments.isEmpty()) return std::nullopt;
  const QString& first = Arguments.first();
  // The match is exact and case-sensitive: "-h" is answered, but "-v", or "--help" after
  // "updateall", falls through to nullopt and the program starts.
  if (first == QLatin1String("--help") || first == QLatin1String("-h")) return HelpText();
  if (first == QLatin1String("--version")) return VersionText();
  return std::nullopt;
}
