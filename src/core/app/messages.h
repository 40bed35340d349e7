#pragma once
// The one routine that shows the program's messages to the user.
#include <QString>
#include <functional>

// Raised while a ReportMessage text is on screen; the scheduler starts nothing meanwhile.
extern qint16 ModalMessageCount;

// Texts that begin with "Error" in any capitals get the request to mail the support address in front
// and are cut at 255 characters. Returns when the user has closed the box.
void ReportMessage(const QString& Text);
// The text ReportMessage would show.
QString MessageWithRequest(const QString& Text);

// Runs one step of the program; a failure (any std::exception) shows the step's fixed message through
// ReportMessage (none when the message is empty: the failure step says it its own way) and then runs
// OnFailure, if given, to leave the step's state as the failure needs it. Returns false when the step
// failed.
bool Guarded(const QString& Message, const std::function<void()>& Step,
             const std::function<void()>& OnFailure = {});
