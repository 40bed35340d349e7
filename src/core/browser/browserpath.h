#pragma once
// Asks the user once where the web browser is and stores the answer in the settings.
#include <QString>

void AskBrowserPath();
// The folder of the first browser found on PATH, where the prompt starts; empty when there is none.
QString BrowserFolderOnPath();
