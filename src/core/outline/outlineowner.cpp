#include "outline/outlineowner.h"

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
