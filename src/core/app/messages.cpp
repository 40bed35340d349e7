#include "app/messages.h"

#include <exception>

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

namespace {

// Counts the box as open and shows the arrow for as long as it lives, even when the box throws, so
// the scheduler is never left believing a message is still on screen.
class TOpenMessage {
 public:
  explicit TOpenMessage(TUserDialogs& Dialogs) : Owner(Dialogs), Remembered(Dialogs.Cursor()) {
    Owner.SetCursor(TCursorShape::Arrow);
    ++ModalMessageCount;
  }
  ~TOpenMessage() {
    --ModalMessageCount;
    Owner.SetCursor(Remembered);
  }
  TOpenMessage(const TOpenMessage&) = delete;
  TOpenMessage& operator=(const TOpenMessage&) = delete;

 private:
  TUserDialogs& Owner;
  const TCursorShape Remembered;
};

}  // namespace

void ReportMessage(const QString& Text) {
  const QString shown = MessageWithRequest(Text);
  TUserDialogs& dialogs = Dialogs();
  const TOpenMessage open(dialogs);
  dialogs.MessageBox(shown, ApplicationTitle);
}

bool Guarded(const QString& Message, const std::function<void()>& Step,
             const std::function<void()>& OnFailure) {
  try {
    Step();
    return true;
  } catch (const std::exception&) {
    if (!Message.isEmpty()) ReportMessage(Message);
  }
  if (OnFailure) OnFailure();
  return false;
}
