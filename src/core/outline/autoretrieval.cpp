#include "outline/autoretrieval.h"

#include "app/clock.h"
#include "app/dialogs.h"
#include "app/messages.h"
#include "app/settings.h"
#include "outline/outlineowner.h"
#include "retrieval/interval.h"
#include "retrieval/schedulr.h"

TInterval ResolveInterval(const TOutlineTree& Outline, int Line, bool AutoRetrievalOn) {
  // Walked upwards rather than recursively: a deep outline costs no stack.
  for (;;) {
    if (Outline.Level(Line) <= 1) return {AutoRetrievalOn, Settings.TimeScale + 1, Settings.TimeUnit};
    Line = Outline.Parent(Line);
    const TmyOutlineItem* parent = Outline.Data(Line);
    if (!parent) return {};
    if (!(parent->RetrieveMode & 2))
      return {(parent->RetrieveMode & 1) != 0, parent->RetrieveScale, parent->RetrieveCount};
  }
}

void TOutlineOwner::CreateScheduler() {
  Scheduler = std::make_unique<TmyScheduler>(this);
}

void TOutlineOwner::DestroyScheduler() {
  for (int line = 1; line <= Outline1.ItemCount(); ++line)
    if (TmyOutlineItem* item = Outline1.Data(line)) item->StopRetrieving();
  Scheduler.reset();
}

void TOutlineOwner::HandleIdle() {
  PassNotices();
  if (GetFormRetrievalLevel() > 0)
    RotateImage();
  else
    SetRotateImage(0);
  const int lines = Outline1.ItemCount();
  if (lines == 0 || !AutoRetrieval() || !Scheduler) return;
  QueueDueItems();
  if (IdleScanPos <= 0 || IdleScanPos > lines) IdleScanPos = 1;
  const int line = IdleScanPos++;
  TmyOutlineItem* item = Outline1.Data(line);
  if (!item || item->IsFolder || !(item->RetrieveMode & 1)) return;
  const TInterval interval = (item->RetrieveMode & 2)
                                 ? ResolveInterval(Outline1, line, AutoRetrieval())
                                 : TInterval{true, item->RetrieveScale, item->RetrieveCount};
  if (!interval.Enabled) return;
  if (Scheduler->TellClockSetBack(item, Clock().Now() < item->LastRetrieved)) {
    ReportMessage("Note: Clock has been set back.");
    return;
  }
  if (!IsDue(item->LastRetrieved, interval.Count, interval.Unit) || item->Retrieving ||
      Scheduler->IsQueued(item))
    return;
  const THourGlass hourGlass;
  Scheduler->AddToQueue(item);
  ShowRetrievalStatus("Soon to be retrieved: " + item->Path, item);
}

void TOutlineOwner::LastRetrievedChanged(TmyOutlineItem* Item) {
  if (!DueTimesStale) DueTimes.Retrieved(Item);
}

void TOutlineOwner::QueueDueItems() {
  if (DueTimesStale || DueTimesRevision != Outline1.Revision() || DueTimesScale != Settings.TimeScale ||
      DueTimesUnit != Settings.TimeUnit) {
    DueTimes.Rebuild(Outline1, AutoRetrieval());
    DueTimesStale = false;
    DueTimesRevision = Outline1.Revision();
    DueTimesScale = Settings.TimeScale;
    DueTimesUnit = Settings.TimeUnit;
  }
  const TDateTime now = Clock().Now();
  for (TmyOutlineItem* item : DueTimes.TakeDue(now)) {
    const TInterval& interval = *DueTimes.IntervalOf(item);
    // A queued item reports its new time when its retrieval ends.
    if (Scheduler->IsQueued(item)) continue;
    // A running retrieval may end without a time of its own; the item is looked at again in a second.
    if (item->Retrieving || !IsDue(item->LastRetrieved, interval.Count, interval.Unit)) {
      DueTimes.Postpone(item, now + 1.0 / 86400);
      continue;
    }
    const THourGlass hourGlass;
    Scheduler->AddToQueue(item);
    ShowRetrievalStatus("Soon to be retrieved: " + item->Path, item);
  }
}

void TOutlineOwner::UpdateBtnClick() {
  if (RetrievingAll || !Scheduler) return;
  RetrievingAll = true;
  StopRequested = false;
  {
    const THourGlass hourGlass;
    UpdateBtnEnabledChanged(false);
    for (int line = 1; line <= Outline1.ItemCount() && !StopRequested; ++line) {
      TmyOutlineItem* item = Outline1.Data(line);
      if (item && !item->Retrieving) Scheduler->AddToQueue(item);
    }
    std::vector<const TmyOutlineItem*> pages;
    for (const TmyOutlineItem* item : Scheduler->QueuedItems())
      if (!item->IsFolder && !item->Path.isEmpty()) pages.push_back(item);
    if (!StopRequested) Notices.StartRun(pages);
    CaptionChanged();
    UpdateBtnEnabledChanged(true);
  }
  RetrievingAll = false;
}

void TOutlineOwner::StopAllBtnClick() {
  SetAutoRetrieval(false);
  StopRequested = true;
  Notices.StopRun();
  {
    const THourGlass hourGlass;
    StopAllEnabledChanged(false);
    if (Scheduler) Scheduler->ClearQueue();
    for (int line = 1; line <= Outline1.ItemCount(); ++line)
      if (TmyOutlineItem* item = Outline1.Data(line)) item->StopRetrieving();
    SetCaption(QStringLiteral("Stopped all retrieving. Automatic Retrieval turned off."));
  }
  StopRequested = false;
}

void TOutlineOwner::RetrieveAllChildren(int Index) {
  if (!Scheduler || Index <= 0 || Index > Outline1.ItemCount() || StopRequested) return;
  // The last child's own subtree comes after it, so it is walked in turn; a loop, not a recursion.
  for (;;) {
    const int first = Outline1.GetFirstChild(Index);
    const int last = Outline1.GetLastChild(Index);
    if (first == 0) return;
    for (int line = first; line <= last; ++line) {
      TmyOutlineItem* item = Outline1.Data(line);
      if (item && !item->Retrieving) Scheduler->AddToQueue(item);
    }
    const TmyOutlineItem* lastItem = Outline1.Data(last);
    if (!lastItem || !lastItem->IsFolder) return;
    Index = last;
  }
}

namespace {

TmyOutlineItem* PopupItem(const TOutlineOwner& Owner) {
  if (Owner.PopupItemIndex <= 0 || Owner.PopupItemIndex > Owner.Outline1.ItemCount() || !Owner.Scheduler)
    return nullptr;
  return Owner.Outline1.Data(Owner.PopupItemIndex);
}

}  // namespace

void TOutlineOwner::PopupRetrieve1Click() {
  TmyOutlineItem* item = PopupItem(*this);
  if (!item) return;
  if (item->IsFolder) {
    RetrieveAllChildren(PopupItemIndex);
    return;
  }
  const THourGlass hourGlass;
  if (!item->Retrieving) Scheduler->AddToQueue(item);
  Scheduler->MoveToFront(item);
  ShowRetrievalStatus("Next to be retrieved: " + item->Path, item);
}

void TOutlineOwner::PopupStopRetrieving1Click() {
  TmyOutlineItem* item = PopupItem(*this);
  if (!item) return;
  const THourGlass hourGlass;
  item->StopRetrieving();
}

void TOutlineOwner::MnuAutoRetrievalClick() {
  SetAutoRetrieval(!AutoRetrieval());
  if (AutoRetrieval())
    SetCaption(QStringLiteral("Automatic Retrieval turned on."));
  else
    StopAllBtnClick();
}

void TOutlineOwner::RetrieveUntilChanged1Click() {
  TmyOutlineItem* item = PopupItem(*this);
  if (!item) return;
  if (item->IsFolder) {
    RetrieveAllChildren(PopupItemIndex);
    return;
  }
  const THourGlass hourGlass;
  Scheduler->AddUntilChanged(item);
  Scheduler->MoveToFront(item);
  ShowRetrievalStatus("Retrieve until changed: " + item->Path, item);
}
