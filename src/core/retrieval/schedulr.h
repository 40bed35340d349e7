#pragma once
// The retrieval scheduler: the queue of items waiting to be retrieved, the list of items retrieved again
// and again until they change, the pool of ten client sockets, and the idle handler that starts queued
// retrievals and drives the owner's per-line pass. The idle handler runs on a timer, never in a busy
// loop: at once while there is work it may start, otherwise on a short wake-up and when a retrieval ends.
// It is polite to servers: at most MaxPerHost retrievals run to one host at once, and a queued item whose
// host is full lets the items behind it for other hosts go first. A page rendered by the browser takes a
// slot of the pool without its socket, and a tab of the one renderer: a rendering item that finds every
// tab taken lets the items behind it go first in the same way.
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_set>

class TItemOwner;
class TmyOutlineItem;
class TClientSocket;
class TRenderer;

class TmyScheduler : public QObject {
  Q_OBJECT
 public:
  static constexpr int PoolSize = 10;

  // Renders with SharedRenderer when given (it outlives the scheduler), else with a renderer of its own.
  explicit TmyScheduler(TItemOwner* AOwner, TRenderer* SharedRenderer = nullptr);
  ~TmyScheduler() override;

  void AddToQueue(TmyOutlineItem* Item);
  void RemoveFromQueue(TmyOutlineItem* Item);
  void MoveToFront(TmyOutlineItem* Item);
  bool IsQueued(const TmyOutlineItem* Item) const;
  int QueueCount() const { return static_cast<int>(Queue.size()); }
  void ClearQueue();
  const std::deque<TmyOutlineItem*>& QueuedItems() const { return Queue; }

  void AddUntilChanged(TmyOutlineItem* Item);
  void RemoveUntilChanged(const TmyOutlineItem* Item);
  bool IsUntilChanged(const TmyOutlineItem* Item) const;

  // Lends the lowest-numbered free slot with its socket, or none when all are lent. Lending, giving back,
  // every byte received and every message of the renderer's browser count as progress for the batch
  // watchdog.
  TClientSocket* GrabSocket(TmyOutlineItem* Item);
  void ReturnSocket(const TClientSocket* Socket);
  // A slot without its socket, for a rendered retrieval: its number, or -1 when all are lent.
  int GrabSlot(TmyOutlineItem* Item);
  void ReturnSlot(int Slot);
  int SlotsInUse() const;
  void NoteProgress();
  TRenderer& Renderer() { return *FRenderer; }

  // One call of the idle handler: the batch-end test, the per-line pass at most every 100 ms, and at
  // most one start from the queue.
  void Idle();
  // Asks for an idle call as soon as the event loop is free (a retrieval ended, work was queued).
  void Wake();

  // Whether the clock now lies before the item's last retrieval and the user has not been told since
  // it last lay after it; a true answer counts as telling.
  bool TellClockSetBack(const TmyOutlineItem* Item, bool SetBack);
  // An item that is going away leaves the queue and every list.
  void Forget(const TmyOutlineItem* Item);

  uint32_t LastTick = 0;
  uint32_t LastIdleTick = 0;

 private:
  // The first queued item that may start now, or Queue.end().
  std::deque<TmyOutlineItem*>::iterator NextToStart();
  bool MayStartNow() { return NextToStart() != Queue.end(); }
  // The host of the item's address, parsed again only when the address has changed: a queue whose
  // first items wait for a full host is walked at every idle call.
  QString HostOf(const TmyOutlineItem* Item);
  int RunningTo(const QString& Host) const;
  void ScheduleNext();
  // Batch mode ends even when a server accepts and never answers and no time-out is set: once nothing
  // has made progress for BatchIdleSeconds, what still runs is stopped and the program closes, failing.
  // Returns true when it closed the program (this scheduler is gone then).
  bool BatchWatchdogFired();

  TItemOwner* Owner;
  std::deque<TmyOutlineItem*> Queue;
  // The items of Queue, so asking whether one is queued costs the same at any length of the queue.
  std::unordered_set<const TmyOutlineItem*> InQueue;
  std::array<std::unique_ptr<TClientSocket>, PoolSize> Sockets;
  std::array<bool, PoolSize> SlotInUse{};
  std::array<TmyOutlineItem*, PoolSize> SlotItem{};  // the item each lent slot serves
  // The host each lent slot retrieves from, taken when it was lent: the queue is weighed against them
  // at every idle call, which must not parse the running items' addresses again each time.
  std::array<QString, PoolSize> SlotHost;
  struct TKnownHost {
    QString Path;
    QString Host;
  };
  QHash<const TmyOutlineItem*, TKnownHost> KnownHosts;
  bool SocketsPending = true;
  std::deque<TmyOutlineItem*> UntilChanged;
  std::unordered_set<const TmyOutlineItem*> ToldClockSetBack;
  QTimer Timer;
  bool InIdle = false;
  bool BatchEnded = false;
  bool WatchdogArmed = false;
  uint32_t LastProgressTick = 0;
  std::unique_ptr<TRenderer> OwnRenderer;
  TRenderer* FRenderer;
};
