#include "outline/outlineowner.h"

#include "app/clock.h"
#include "app/notifications.h"
#include "app/outcome.h"
#include "app/settings.h"
#include "outline/outlineview.h"

TOutlineOwner::~TOutlineOwner() {
  // The control may outlive the owner when both are parts of one window.
  if (OutlineView) OutlineView->DetachOwner();
  OutlineView = nullptr;
  // Items that are still retrieving stop as they go and report to this owner.
  Outline1.Clear();
}

void TOutlineOwner::ItemDestroyed(const TmyOutlineItem* Item) {
  DueTimes.Remove(Item);
  if (Scheduler) Scheduler->Forget(Item);
  Notices.Forget(Item);
}

void TOutlineOwner::RetrievalEnded(TmyOutlineItem* Item) {
  Notices.Ended(*Item, Clock().TickCount());
  CaptionChanged();
  PassNotices();
}

void TOutlineOwner::PassNotices(bool Closing) {
  if (GetFormRetrievalLevel() > 0 || (Scheduler && Scheduler->QueueCount() > 0)) return;
  const std::optional<QString> summary = Notices.FinishRun();
  if (summary) {
    SetCaption(QLatin1Char(' ') + *summary);
    TellBatchLog(*summary);
  }
  // The end of a retrieve all is the end of its batch of changes.
  const std::optional<QString> notice =
      Notices.TakeChangeNotice(Clock().TickCount(), summary.has_value() || Closing);
  if (notice && Settings.OnChange) DesktopNotifier().Notify(*notice);
}

QString TOutlineOwner::CaptionShown() const {
  if (!Notices.RunActive()) return CaptionText;
  return CaptionText + QStringLiteral("   (") + Notices.Progress() + QLatin1Char(')');
}

void TOutlineOwner::SetCaption(const QString& Text) {
  CaptionText = Text;
  CaptionChanged();
}

void TOutlineOwner::SetStatusText(const QString& Text) {
  StatusLine = Text;
  StatusTextChanged();
}

void TOutlineOwner::PushFormRetrievalLevel() {
  ++FormRetrievalLevel;
  StopAllEnabledChanged(true);
}

void TOutlineOwner::PopFormRetrievalLevel() {
  --FormRetrievalLevel;
  if (FormRetrievalLevel == 0 && (!Scheduler || Scheduler->QueueCount() == 0)) StopAllEnabledChanged(false);
  // A place to retrieve in has come free.
  if (Scheduler) Scheduler->Wake();
}

void TOutlineOwner::SetRotateImage(int Frame) {
  if (Frame == 0 && !FAutoRetrieval) Frame = -1;
  if (Frame == FRotateFrame) return;
  FRotateFrame = static_cast<qint16>(Frame);
  if (Frame >= -1 && Frame <= 4) RotatingImageChanged(Frame);
}

void TOutlineOwner::RotateImage() {
  int next = FRotateFrame == -1 ? 1 : FRotateFrame + 1;
  if (next >= 5) next = 1;
  SetRotateImage(next);
}

void TOutlineOwner::SetAutoRetrieval(bool On) {
  FAutoRetrieval = On;
  DueTimesStale = true;
  AutoRetrievalChanged();
}

void TOutlineOwner::SetModified(bool Flag) {
  FModified = Flag;
  ModifiedChanged();
}
