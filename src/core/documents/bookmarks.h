#pragma once
// The browser's HTML bookmark file: import appends its folders and links to the outline as folders and
// page items; export writes the whole outline so that browsers and the import can read it, with each page
// item's cache id in an ISUNIQUE_ID attribute so a file brought back finds its cached copies again.
#include <QString>

class TOutlineOwner;

// Appends the file's entries below the lines already in Form's outline and marks the document modified.
// False when there is no Form or the file cannot be opened or read; that failure shows no message.
bool ImportBookmarks(TOutlineOwner* Form, const QString& FileName);
// Writes Form's whole outline to FileName, replacing the file only once the new one is complete. Reports
// its own errors; true when the whole file was written.
bool ExportBookmarks(TOutlineOwner* Form, const QString& FileName);
