// The progress box of long reads: Qt's progress dialog, which shows itself only once the work has run
// half a second and looks like running on, and keeps the window's events flowing while it is open.
#include <QApplication>
#include <QProgressDialog>

#include "app/settings.h"
#include "mainwindow/widgetdialogs.h"

namespace {

constexpr int ShowAfterMilliseconds = 500;

class TWidgetProgressBox : public TProgressBox {
 public:
  TWidgetProgressBox(const QString& Label, int Total)
      : Dialog(Label, QStringLiteral("Cancel"), 0, std::max(Total, 1), QApplication::activeWindow()) {
    Dialog.setWindowTitle(ApplicationTitle);
    Dialog.setWindowModality(Qt::ApplicationModal);
    Dialog.setMinimumDuration(ShowAfterMilliseconds);
    Dialog.setAutoReset(false);
    Dialog.setAutoClose(false);
    Dialog.setValue(0);
  }

  bool Step(int Count) override {
    // The total is an estimate; the bar waits at its end rather than closing early.
    Dialog.setValue(std::min(Count, Dialog.maximum() - 1));
    return !Dialog.wasCanceled();
  }

 private:
  QProgressDialog Dialog;
};

}  // namespace

std::unique_ptr<TProgressBox> TWidgetDialogs::StartProgress(const QString& Label, int Total) {
  return std::make_unique<TWidgetProgressBox>(Label, Total);
}
