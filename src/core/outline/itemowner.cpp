#include "outline/itemowner.h"

#include "outline/outlineview.h"

TItemOwner::~TItemOwner() {
  // The control may outlive the owner when both are parts of one window.
  if (OutlineView) OutlineView->DetachOwner();
  OutlineView = nullptr;
  // Items that are still retrieving stop as they go and report to this owner.
  Outline1.Clear();
}

void TItemOwner::SetCaption(const QString& Text) {
  CaptionText = Text;
  CaptionChanged();
}

void TItemOwner::SetStatusText(const QString& Text) {
  StatusLine = Text;
  StatusTextChanged();
}

void TItemOwner::PushFormRetrievalLevel() {
  ++FormRetrievalLevel;
  StopAllEnabledChanged(true);
}

void TItemOwner::PopFormRetrievalLevel() {
  --FormRetrievalLevel;
  if (FormRetrievalLevel == 0 && (!Scheduler || Scheduler->QueueCount() == 0)) StopAllEnabledChanged(false);
  // A place to retrieve in has come free.
  if (Scheduler) Scheduler->Wake();
}

void TItemOwner::SetRotateImage(int Frame) {
  if (Frame == 0 && !FAutoRetrieval) Frame = -1;
  if (Frame == FRotateFrame) return;
  FRotateFrame = static_cast<qint16>(Frame);
  if (Frame >= -1 && Frame <= 4) RotatingImageChanged(Frame);
}

void TItemOwner::RotateImage() {
  int next = FRotateFrame == -1 ? 1 : FRotateFrame + 1;
  if (next >= 5) next = 1;
  SetRotateImage(next);
}

void TItemOwner::SetAutoRetrieval(bool On) {
  FAutoRetrieval = On;
  AutoRetrievalChanged();
}

void TItemOwner::SetModified(bool Flag) {
  FModified = Flag;
  ModifiedChanged();
}

void ShowRetrievalStatus(const QString& Text, const TmyOutlineItem* Item) {
  if (Item && Item->Owner()) Item->Owner()->SetCaption(QLatin1Char(' ') + Text);
}
