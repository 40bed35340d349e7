#pragma once
// The main window's four file dialogs and the extension rule its document commands share.
#include "app/dialogs.h"

TFileDialogSpec OpenDialog1();
TFileDialogSpec SaveAsDialog();
TFileDialogSpec ImportOpenDialog();
TFileDialogSpec ExportSaveDialog();

// The extension of the file name (from its last dot, folders left out), its first four characters in
// capitals; empty when the name has none.
QString DocumentExtension(const QString& FileName);
// The name with ".Ext" added when it has no extension, as the save dialogs do.
QString WithDefaultExtension(const QString& FileName, const QString& Ext);
