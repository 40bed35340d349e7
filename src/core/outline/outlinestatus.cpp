/*
 * Stores what the window shows of the status and signals its changes, and passes the items'
 * retrieval calls on to the attached TAutoRetrieval. Without one, those calls do nothing and
 * GetScheduler() returns null.
 */
#include "outline/outlinestatus.h"

#include "outline/autoretrieval.h"
#include "retrieval/schedulr.h"

void TOutlineStatus::SetCaption(const QString& Text) {
  CaptionText = Text;
  emit CaptionChanged();
}

void TOutlineStatus::SetStatusText(const QString& Text) {
  StatusLine = Text;
  emit StatusTextChanged();
}

void TOutlineStatus::PushFormRetrievalLevel() {
  ++FormRetrievalLevel;
  emit StopAllEnabledChanged(true);
}

// Undoes one PushFormRetrievalLevel. Stop all is disabled only when the level is back at 0 and
// nothing is queued.
void TOutlineStatus::PopFormRetrievalLevel() {
  --FormRetrievalLevel;
  TmyScheduler* scheduler = GetScheduler();
  if (FormRetrievalLevel == 0 && (!scheduler || scheduler->QueueCount() == 0))
    emit StopAllEnabledChanged(false);
  // A place to retrieve in has come free.
  if (scheduler) scheduler->Wake();
}

void TOutlineStatus::SetRotateImage(int Frame) {
  if (Frame == FRotateFrame) return;
  FRotateFrame = static_cast<qint16>(Frame);
  if (Frame >= -1 && Frame <= 4) emit RotatingImageChanged(Frame);
}

// Cycles through frames 1 to 4. Both -1 and 0 lead to 1, so frame 0 is not part of the cycle.
void TOutlineStatus::RotateImage() {
  int next = FRotateFrame == -1 ? 1 : FRotateFrame + 1;
  if (next >= 5) next = 1;
  SetRotateImage(next);
}

TmyScheduler* TOutlineStatus::GetScheduler() const {
  return Retrieval ? Retrieval->Scheduler.get() : nullptr;
}

void TOutlineStatus::HandleIdle() {
  if (Retrieval) Retrieval->HandleIdle();
}

void TOutlineStatus::LastRetrievedChanged(TmyOutlineItem* Item) {
  if (Retrieval) Retrieval->LastRetrievedChanged(Item);
}

// The retrieval drops the item before the signal goes out, so slots no longer find it there.
void TOutlineStatus::ItemDestroyed(const TmyOutlineItem* Item) {
  if (Retrieval) Retrieval->ItemDestroyed(Item);
  emit ItemGoing(Item);
}

void TOutlineStatus::RetrievalEnded(TmyOutlineItem* Item) {
  if (Retrieval) Retrieval->RetrievalEnded(Item);
}
