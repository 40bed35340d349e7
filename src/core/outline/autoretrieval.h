#pragma once
// Automatic retrieval over the outline: the scheduler, the interval an item takes from its folders, the
// due times, the per-line pass, retrieve all and stop all, the retrieval commands on one line, and what
// the ends of retrievals tell the user.
#include <QObject>
#include <memory>
#include <optional>

#include "outline/duetimes.h"
#include "outline/retrievalnotices.h"

class TOutlineStatus;
class TOutlineTree;
class TmyOutlineItem;
class TmyScheduler;

// The interval that the item of line Line takes from its folders, or the global one at the top level.
TInterval ResolveInterval(const TOutlineTree& Outline, int Line, bool AutoRetrievalOn);
// How often the page item of the line is retrieved automatically, its own interval or its folders'; none
// for a folder, a line without an item, an item retrieved only by hand, or while automatic retrieval is off.
std::optional<TInterval> AutomaticInterval(const TOutlineTree& Outline, int Line, bool AutoRetrievalOn);
// The interval of the line's page item while it is long overdue at Now: its interval ran out more than
// twice its interval ago and no retrieval has ended since (a stuck queue, a host that never answers in
// time, a program that was not running). An item never retrieved is waiting for its first, not overdue.
std::optional<TInterval> OverdueInterval(const TOutlineTree& Outline, int Line, bool AutoRetrievalOn,
                                         TDateTime Now);
// When the line's page item will be long overdue, if it is not yet; none when it never will be.
std::optional<TDateTime> OverdueFrom(const TOutlineTree& Outline, int Line, bool AutoRetrievalOn);
// "Overdue: last retrieved <date>, every <interval>"
QString OverdueText(const TmyOutlineItem& Item, const TInterval& Interval);

class TAutoRetrieval : public QObject {
  Q_OBJECT
 public:
  TAutoRetrieval(TOutlineTree& AOutline, TOutlineStatus& AStatus);
  ~TAutoRetrieval() override;

  std::unique_ptr<TmyScheduler> Scheduler;  // none while it is not running
  // The scheduler starts its idle handler at once.
  void CreateScheduler();
  // Stops every retrieval in the outline first, so no item keeps a socket of the pool.
  void DestroyScheduler();

  // The check mark of "&Automatic Retrieval".
  bool AutoRetrieval() const { return FAutoRetrieval; }
  void SetAutoRetrieval(bool On);
  // The menu's command: on, or off with everything stopped.
  void SwitchAutoRetrieval();

  int IdleScanPos = 0;         // the outline line the per-line pass examines next
  bool RetrievingAll = false;  // retrieve all is running
  bool StopRequested = false;  // stop all is running
  // The per-line pass: turns the eyes and queues the item of one line when its interval has run out.
  void HandleIdle();
  // The eyes at rest: open while automatic retrieval is on, the sleepy face while it is off.
  void RestEyes();
  // An item's own interval changed; the due-time index is made afresh at the next idle pass, as it is
  // after any change of the tree, of the global interval or of automatic retrieval.
  void IntervalsChanged() { DueTimesStale = true; }
  void LastRetrievedChanged(TmyOutlineItem* Item);
  const TDueTimes& DueTimeIndex() const { return DueTimes; }

  // Queues every line that is not retrieving.
  void RetrieveAll();
  // Turns automatic retrieval off, empties the queue and stops every retrieval.
  void StopAll();
  // Queues everything below the folder line.
  void RetrieveAllChildren(int Index);
  // The commands on one line (0 or a line beyond the outline: none), none while the scheduler is not
  // running. A folder queues everything below it; a page item goes to the front of the queue, and true
  // tells that it is to be retrieved.
  bool Retrieve(int Line);
  void StopRetrieving(int Line);
  void RetrieveUntilChanged(int Line);

  // The item leaves the scheduler's queue and lists.
  void ItemDestroyed(const TmyOutlineItem* Item);
  // Counts the item for retrieve all and its change for the next desktop notice.
  void RetrievalEnded(TmyOutlineItem* Item);
  TRetrievalNotices Notices;
  // Once nothing is queued or retrieving: the summary of a finished retrieve all (in the caption, and on
  // standard error in batch mode) and the desktop notice of the changes, when due. Closing for good
  // passes them at once, so batch mode never ends without its summary.
  void PassNotices(bool Closing = false);

 signals:
  void AutoRetrievalChanged(bool On);
  // Off while retrieve all queues the outline.
  void RetrieveAllEnabledChanged(bool Enabled);
  // A retrieval of the item has ended, stored, failed or stopped.
  void RetrievalFinished(TmyOutlineItem* Item);

 private:
  // Queues every page item whose interval has run out, however far the per-line pass is from its line.
  void QueueDueItems();
  // The item of the line, when there is one and the scheduler runs.
  TmyOutlineItem* LineItem(int Line) const;

  TOutlineTree& Outline;
  TOutlineStatus& Status;
  TDueTimes DueTimes;
  bool DueTimesStale = true;
  unsigned DueTimesRevision = 0;  // the tree's revision and the global interval the index was made from
  qint16 DueTimesScale = 0;
  qint16 DueTimesUnit = 0;
  bool FAutoRetrieval = false;
};
