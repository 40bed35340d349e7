/*
 * Decides which outline items are due for automatic retrieval, hands them to the scheduler and
 * passes on what came of it. The free functions work out an item's interval from its own mode bits
 * and its parents. HandleIdle drives the rest: it passes notices, queues what the due-time index
 * yields, then examines one more line itself. LastRetrievedChanged gives an item its next due
 * time, and RetrievalEnded does the counting. The index is rebuilt only in QueueDueItems, so a
 * change elsewhere just has to mark it stale.
 */
#include "outline/autoretrieval.h"

#include "app/clock.h"
#include "app/datetime.h"
#include "app/dialogs.h"
#include "app/messages.h"
#include "app/notifications.h"
#include "app/outcome.h"
#include "app/settings.h"
#include "cache/keptcopies.h"
#include "model/kestitem.h"
#include "outline/outlinestatus.h"
#include "outline/outlinetree.h"
#include "retrieval/interval.h"
#include "retrieval/schedulr.h"

// In RetrieveMode, bit 1 turns automatic retrieval on and bit 2 takes the interval from the
// parent, so the walk ends at the first ancestor without bit 2.
TInterval ResolveInterval(const TOutlineTree& Outline, int Line, bool AutoRetrievalOn) {
  // Walked upwards rather than recursively: a deep outline costs no stack.
  for (;;) {
    // TInterval takes the unit before the count. The global unit is stored from 0 and TInterval
    // counts from 1: TimeScale 2 with TimeUnit 6 gives unit 3, hours, and count 6.
    if (Outline.Level(Line) <= 1) return {AutoRetrievalOn, Settings.TimeScale + 1, Settings.TimeUnit};
    Line = Outline.Parent(Line);
    const TmyOutlineItem* parent = Outline.Data(Line);
    if (!parent) return {};
    if (!(parent->RetrieveMode & 2))
      return {(parent->RetrieveMode & 1) != 0, parent->RetrieveScale, parent->RetrieveCount};
  }
}

std::optional<TInterval> AutomaticInterval(const TOutlineTree& Outline, int Line, bool AutoRetrievalOn) {
  const TmyOutlineItem* item = Line > 0 && Line <= Outline.ItemCount() ? Outline.Data(Line) : nullptr;
  if (!AutoRetrievalOn || !item || item->IsFolder || !(item->RetrieveMode & 1)) return std::nullopt;
  // Mode 3 inherits and mode 1 uses the item's own values; mode 2 alone was already turned away
  // above, even below a folder that retrieves.
  const TInterval interval = (item->RetrieveMode & 2)
                                 ? ResolveInterval(Outline, Line, AutoRetrievalOn)
                                 : TInterval{true, item->RetrieveScale, item->RetrieveCount};
  if (!interval.Enabled) return std::nullopt;
  return interval;
}

std::optional<TDateTime> OverdueFrom(const TOutlineTree& Outline, int Line, bool AutoRetrievalOn) {
  const std::optional<TInterval> interval = AutomaticInterval(Outline, Line, AutoRetrievalOn);
  if (!interval) return std::nullopt;
  const TDateTime last = Outline.Data(Line)->LastRetrieved;
  if (last == Never) return std::nullopt;
  return OverdueTime(last, interval->Count, interval->Unit);
}

std::optional<TInterval> OverdueInterval(const TOutlineTree& Outline, int Line, bool AutoRetrievalOn,
                                         TDateTime Now) {
  const std::optional<TDateTime> from = OverdueFrom(Outline, Line, AutoRetrievalOn);
  if (!from || Now <= *from) return std::nullopt;
  return AutomaticInterval(Outline, Line, AutoRetrievalOn);
}

QString OverdueText(const TmyOutlineItem& Item, const TInterval& Interval) {
  return "Overdue: last retrieved " + DateTimeToText(Item.LastRetrieved) + ", every " +
         IntervalText(Interval.Count, Interval.Unit);
}

TAutoRetrieval::TAutoRetrieval(TOutlineTree& AOutline, TOutlineStatus& AStatus)
    : Outline(AOutline), Status(AStatus) {}

TAutoRetrieval::~TAutoRetrieval() = default;

void TAutoRetrieval::CreateScheduler() {
  Scheduler = std::make_unique<TmyScheduler>(&Status);
}

void TAutoRetrieval::DestroyScheduler() {
  for (int line = 1; line <= Outline.ItemCount(); ++line)
    if (TmyOutlineItem* item = Outline.Data(line)) item->StopRetrieving();
  Scheduler.reset();
}

void TAutoRetrieval::SetAutoRetrieval(bool On) {
  FAutoRetrieval = On;
  DueTimesStale = true;
  emit AutoRetrievalChanged(On);
}

void TAutoRetrieval::HandleIdle() {
  PassNotices();
  if (Status.GetFormRetrievalLevel() > 0) {
    Status.RotateImage();
  } else {
    RestEyes();
    DropSurplusCopies();
  }
  const int lines = Outline.ItemCount();
  if (lines == 0 || !AutoRetrieval() || !Scheduler) return;
  QueueDueItems();
  // Wraps after the last line, and also recovers when deletions left the position beyond the end:
  // with 3 lines the passes take 1, 2, 3, then 1 again.
  if (IdleScanPos <= 0 || IdleScanPos > lines) IdleScanPos = 1;
  const int line = IdleScanPos++;
  const std::optional<TInterval> automatic = AutomaticInterval(Outline, line, AutoRetrieval());
  if (!automatic) return;
  const TInterval& interval = *automatic;
  TmyOutlineItem* item = Outline.Data(line);
  // A last retrieval later than now means the clock went backwards. The scheduler is told the
  // result either way, and when it answers true the item is not queued by this pass.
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

void TAutoRetrieval::RestEyes() {
  Status.SetRotateImage(AutoRetrieval() ? 0 : -1);
}

void TAutoRetrieval::LastRetrievedChanged(TmyOutlineItem* Item) {
  // A stale index will be rebuilt from LastRetrieved anyway, so updating it here would be wasted.
  if (!DueTimesStale) DueTimes.Retrieved(Item);
}

void TAutoRetrieval::QueueDueItems() {
  // The index keeps resolved intervals, so a changed tree, global interval or switch makes them
  // wrong; the values it was built from are recorded below to notice that.
  if (DueTimesStale || DueTimesRevision != Outline.Revision() || DueTimesScale != Settings.TimeScale ||
      DueTimesUnit != Settings.TimeUnit) {
    DueTimes.Rebuild(Outline, AutoRetrieval());
    DueTimesStale = false;
    DueTimesRevision = Outline.Revision();
    DueTimesScale = Settings.TimeScale;
    DueTimesUnit = Settings.TimeUnit;
  }
  const TDateTime now = Clock().Now();
  // TakeDue returns a list of its own, so Postpone may change the index inside the loop.
  for (TmyOutlineItem* item : DueTimes.TakeDue(now)) {
    // TakeDue clears an item's time but keeps its entry, so IntervalOf still finds it.
    const TInterval& interval = *DueTimes.IntervalOf(item);
    // A queued item reports its new time when its retrieval ends.
    if (Scheduler->IsQueued(item)) continue;
    // A running retrieval may end without a time of its own; the item is looked at again in a second.
    if (item->Retrieving || !IsDue(item->LastRetrieved, interval.Count, interval.Unit)) {
      // TDateTime counts days, so 1.0 / 86400 is one second. Without a new time the item would
      // stay out of the queue of times.
      DueTimes.Postpone(item, now + 1.0 / 86400);
      continue;
    }
    const THourGlass hourGlass;
    Scheduler->AddToQueue(item);
    ShowRetrievalStatus("Soon to be retrieved: " + item->Path, item);
  }
}

void TAutoRetrieval::ItemDestroyed(const TmyOutlineItem* Item) {
  DueTimes.Remove(Item);
  if (Scheduler) Scheduler->Forget(Item);
  Notices.Forget(Item);
}

void TAutoRetrieval::RetrievalEnded(TmyOutlineItem* Item) {
  Notices.Ended(*Item, Clock().TickCount());
  // The progress beside the caption has moved on.
  emit Status.CaptionChanged();
  emit RetrievalFinished(Item);
  // No window shows a copy in batch mode, and a run over a large outline would hold every page's copy
  // and text form at once: they are read again from the cache when something asks for them.
  if (IsBatchMode()) {
    Item->Data = QByteArray();
    Item->DataForm.reset();
    Item->CacheLoaded = false;
    // The idle pass drops only while nothing is retrieving, which in a batch run comes at its end alone.
    DropSurplusCopiesSoon(Item->CacheID);
  }
  PassNotices();
}

void TAutoRetrieval::PassNotices(bool Closing) {
  // A run counts as over only with nothing retrieving and an empty queue; a missing scheduler
  // counts as an empty queue.
  if (Status.GetFormRetrievalLevel() > 0 || (Scheduler && Scheduler->QueueCount() > 0)) return;
  const std::optional<QString> summary = Notices.FinishRun();
  if (summary) {
    Status.SetCaption(QLatin1Char(' ') + *summary);
    TellBatchLog(*summary);
  }
  // The end of a retrieve all is the end of its batch of changes.
  const std::optional<QString> notice =
      Notices.TakeChangeNotice(Clock().TickCount(), summary.has_value() || Closing);
  if (notice && Settings.OnChange) DesktopNotifier().Notify(*notice);
}
