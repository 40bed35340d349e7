#pragma once
// The arguments the program answers on standard output without starting: --help and --version.
#include <QString>
#include <QStringList>
#include <optional>

// The text to print and exit with 0, or nothing when the program is to start (with "updateall" as
// the first argument it starts in batch mode, as it always has).
std::optional<QString> CommandLineAnswer(const QStringList& Arguments);
