#pragma once
// The one routine that shows the program's messages to the user.
#include <QString>

// Raised while a ReportMessage text is on screen; the scheduler starts nothing meanwhile.
extern qint16 ModalMessageCount;

// Texts that begin with "Error" in any capitals get the request to mail the support address in front
// and are cut at 255 characters. Returns when the user has closed the box.
void ReportMessage(const QString& Text);
// The text ReportMessage would show.
QString MessageWithRequest(const QString& Text);
