/*
 * Shows a message in a modal box, first putting a request to email support before any text that
 * begins with "Error" in whatever case.
 */
#include "app/messages.h"

#include "app/dialogs.h"
#include "app/settings.h"
#include "app/texthelpers.h"

qint16 ModalMessageCount = 0;

QString MessageWithRequest(const QString& Text) {
  if (Text.left(5).compare(QLatin1String("Error"), Qt::CaseInsensitive) != 0) return Text;
  const QString request = "IMPORTANT: Please email us (" + Settings.SupportEmail +
                          ") the message below. It will help us fix any bugs in this program.\r\n\r\n";
  return ShortStr(request + Text);
}

void ReportMessage(const QString& Text) {
  const QString shown = MessageWithRequest(Text);
  TUserDialogs& dialogs = Dialogs();
  // An hourglass set by a caller gives way to the arrow while the box is open and comes back
  // afterwards.
  const TCursorShape remembered = dialogs.Cursor();
  dialogs.SetCursor(TCursorShape::Arrow);
  ++ModalMessageCount;
  dialogs.MessageBox(shown, ApplicationTitle);
  --ModalMessageCount;
  dialogs.SetCursor(remembered);
}
