// The user's retrieval commands: retrieve all, stop all, automatic retrieval on and off, and the
// commands on one line.
#include "app/dialogs.h"
#include "outline/autoretrieval.h"
#include "outline/outlinestatus.h"
#include "outline/outlinetree.h"
#include "retrieval/schedulr.h"

void TAutoRetrieval::RetrieveAll() {
  if (RetrievingAll || !Scheduler) return;
  RetrievingAll = true;
  StopRequested = false;
  {
    const THourGlass hourGlass;
    emit RetrieveAllEnabledChanged(false);
    for (int line = 1; line <= Outline.ItemCount() && !StopRequested; ++line) {
      TmyOutlineItem* item = Outline.Data(line);
      if (item && !item->Retrieving) Scheduler->AddToQueue(item);
    }
    std::vector<const TmyOutlineItem*> pages;
    for (const TmyOutlineItem* item : Scheduler->QueuedItems())
      if (!item->IsFolder && !item->Path.isEmpty()) pages.push_back(item);
    if (!StopRequested) Notices.StartRun(pages);
    // The caption now shows the run's progress.
    emit Status.CaptionChanged();
    emit RetrieveAllEnabledChanged(true);
  }
  RetrievingAll = false;
}

void TAutoRetrieval::StopAll() {
  SetAutoRetrieval(false);
  StopRequested = true;
  Notices.StopRun();
  {
    const THourGlass hourGlass;
    emit Status.StopAllEnabledChanged(false);
    if (Scheduler) Scheduler->ClearQueue();
    for (int line = 1; line <= Outline.ItemCount(); ++line)
      if (TmyOutlineItem* item = Outline.Data(line)) item->StopRetrieving();
    Status.SetCaption(QStringLiteral("Stopped all retrieving. Automatic Retrieval turned off."));
  }
  StopRequested = false;
}

void TAutoRetrieval::SwitchAutoRetrieval() {
  SetAutoRetrieval(!AutoRetrieval());
  if (AutoRetrieval())
    Status.SetCaption(QStringLiteral("Automatic Retrieval turned on."));
  else
    StopAll();
}

void TAutoRetrieval::RetrieveAllChildren(int Index) {
  if (!Scheduler || Index <= 0 || Index > Outline.ItemCount() || StopRequested) return;
  // The last child's own subtree comes after it, so it is walked in turn; a loop, not a recursion.
  for (;;) {
    const int first = Outline.GetFirstChild(Index);
    const int last = Outline.GetLastChild(Index);
    if (first == 0) return;
    for (int line = first; line <= last; ++line) {
      TmyOutlineItem* item = Outline.Data(line);
      if (item && !item->Retrieving) Scheduler->AddToQueue(item);
    }
    const TmyOutlineItem* lastItem = Outline.Data(last);
    if (!lastItem || !lastItem->IsFolder) return;
    Index = last;
  }
}

TmyOutlineItem* TAutoRetrieval::LineItem(int Line) const {
  if (Line <= 0 || Line > Outline.ItemCount() || !Scheduler) return nullptr;
  return Outline.Data(Line);
}

bool TAutoRetrieval::Retrieve(int Line) {
  TmyOutlineItem* item = LineItem(Line);
  if (!item) return false;
  if (item->IsFolder) {
    RetrieveAllChildren(Line);
    return false;
  }
  // A retrieval under way is not asked for twice.
  if (item->Retrieving) return false;
  const THourGlass hourGlass;
  Scheduler->AddToQueue(item);
  Scheduler->MoveToFront(item);
  ShowRetrievalStatus("Next to be retrieved: " + item->Path, item);
  return true;
}

void TAutoRetrieval::StopRetrieving(int Line) {
  TmyOutlineItem* item = LineItem(Line);
  if (!item) return;
  const THourGlass hourGlass;
  item->StopRetrieving();
}

void TAutoRetrieval::RetrieveUntilChanged(int Line) {
  TmyOutlineItem* item = LineItem(Line);
  if (!item) return;
  if (item->IsFolder) {
    RetrieveAllChildren(Line);
    return;
  }
  const THourGlass hourGlass;
  Scheduler->AddUntilChanged(item);
  Scheduler->MoveToFront(item);
  ShowRetrievalStatus("Retrieve until changed: " + item->Path, item);
}
