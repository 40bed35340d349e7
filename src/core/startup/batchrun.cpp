#include "startup/batchrun.h"

#include <QCoreApplication>
#include <QTimer>

#include "app/messages.h"
#include "app/settings.h"
#include "documents/recovery.h"
#include "outline/outlineowner.h"

namespace {

class TBatchOwner : public QObject {
 public:
  TBatchOwner() {
    connect(&Owner.Status, &TOutlineStatus::CloseRequested, this, &TBatchOwner::ReallyClose);
    Owner.Retrieval.CreateScheduler();
    Owner.Retrieval.SetAutoRetrieval(Settings.AutoOn);
    LoadStartupFile(&Owner.Document);
    // Batch mode only says that a recovery file waits; it never opens it.
    AskAboutRecovery();
    // As the window does once it is shown: with the event loop running.
    QTimer::singleShot(0, this, [this] {
      Owner.Retrieval.RetrieveAll();
      BatchStarted = true;
    });
  }

  TOutlineOwner Owner;

 private:
  void ReallyClose() {
    if (Closed) return;
    Closed = true;
    Guarded("Error while executing \"ReallyClose\".", [&] { CloseOutline(Owner); });
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
  }

  bool Closed = false;
};

}  // namespace

TMainWindow CreateBatchOwner() {
  auto batch = std::make_unique<TBatchOwner>();
  TOutlineOwner* owner = &batch->Owner;
  // A second start finds no window to bring forward.
  return TMainWindow{std::move(batch), owner, [] {}};
}
