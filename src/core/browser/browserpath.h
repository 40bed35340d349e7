#pragma once
// Asks the user once where the web browser is and stores the answer in the settings.
#include <QString>

#include "app/dialogs.h"

// Asks for the browser and stores the answer; a refusal is remembered, so start-up does not ask again.
void AskBrowserPath();
// The file dialog that picks a browser, starting at Current or, without one, at the browser found first.
TFileDialogSpec BrowserFileSpec(const QString& Current);
// The first browser found, where the prompt starts: the desktop's default browser, then chromium,
// firefox-esr and a few others on PATH. Empty when there is none.
QString BrowserOnPath();
// The program that a desktop entry's Exec line starts, found on PATH; empty when it names none.
QString DesktopEntryProgram(const QString& DesktopFile);
