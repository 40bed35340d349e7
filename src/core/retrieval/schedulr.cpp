#include "retrieval/schedulr.h"

#include <algorithm>
#include <utility>

#include "app/clock.h"
#include "app/messages.h"
#include "app/outcome.h"
#include "app/settings.h"
#include "browser/renderer.h"
#include "model/itemowner.h"
#include "model/kestitem.h"
#include "retrieval/clientsocket.h"
#include "retrieval/request.h"
#include "retrieval/retrieve.h"

namespace {

constexpr int32_t IdlePassSpacing = 100;  // milliseconds between two per-line passes

}  // namespace

TmyScheduler::TmyScheduler(TItemOwner* AOwner, TRenderer* SharedRenderer)
    : Owner(AOwner),
      OwnRenderer(SharedRenderer ? nullptr : std::make_unique<TRenderer>()),
      FRenderer(SharedRenderer ? SharedRenderer : OwnRenderer.get()) {
  connect(FRenderer, &TRenderer::Progress, this, &TmyScheduler::NoteProgress);
  LastTick = Clock().TickCount();
  LastIdleTick = LastTick;
  Timer.setSingleShot(true);
  // A coarse timer may fire a few milliseconds early, which would cost an idle outline a second wake-up
  // for every pass.
  Timer.setTimerType(Qt::PreciseTimer);
  connect(&Timer, &QTimer::timeout, this, &TmyScheduler::Idle);
  Timer.start(0);
}

TmyScheduler::~TmyScheduler() = default;

void TmyScheduler::AddToQueue(TmyOutlineItem* Item) {
  if (!Item) {
    ReportMessage("ERROR - Could not add empty item for retrieval!");
    return;
  }
  if (IsQueued(Item)) return;
  Queue.push_back(Item);
  InQueue.insert(Item);
  Wake();
}

void TmyScheduler::RemoveFromQueue(TmyOutlineItem* Item) {
  if (InQueue.erase(Item)) std::erase(Queue, Item);
}

void TmyScheduler::MoveToFront(TmyOutlineItem* Item) {
  const auto found = std::find(Queue.begin(), Queue.end(), Item);
  if (found == Queue.end() || found == Queue.begin()) return;
  Queue.erase(found);
  Queue.push_front(Item);
}

bool TmyScheduler::IsQueued(const TmyOutlineItem* Item) const {
  return InQueue.contains(Item);
}

void TmyScheduler::ClearQueue() {
  Queue.clear();
  InQueue.clear();
}

void TmyScheduler::AddUntilChanged(TmyOutlineItem* Item) {
  if (!Item) {
    ReportMessage("ERROR - Could not add empty item for retrieval until change!");
    return;
  }
  if (IsUntilChanged(Item)) return;
  UntilChanged.push_back(Item);
  RetrieveItem(Item);
}

void TmyScheduler::RemoveUntilChanged(const TmyOutlineItem* Item) {
  std::erase(UntilChanged, Item);
}

bool TmyScheduler::IsUntilChanged(const TmyOutlineItem* Item) const {
  return std::find(UntilChanged.begin(), UntilChanged.end(), Item) != UntilChanged.end();
}

TClientSocket* TmyScheduler::GrabSocket(TmyOutlineItem* Item) {
  const int slot = GrabSlot(Item);
  return slot < 0 ? nullptr : Sockets[slot].get();
}

void TmyScheduler::ReturnSocket(const TClientSocket* Socket) {
  if (!Socket) return;
  for (int n = 0; n < PoolSize; ++n) {
    if (Sockets[n].get() != Socket) continue;
    ReturnSlot(n);
    // No late event of a finished retrieval may reach its item.
    Sockets[n]->ClearHandlers();
  }
}

int TmyScheduler::GrabSlot(TmyOutlineItem* Item) {
  if (SocketsPending) {
    for (auto& socket : Sockets) socket = std::make_unique<TClientSocket>();
    SlotInUse.fill(false);
    SocketsPending = false;
  }
  if (SlotsInUse() == Settings.MaxRetrievalLevel)
    ReportMessage("Already at max retrieval level, but " + QString::number(Item->CacheID) +
                  "wants a socket.");
  for (int n = 0; n < PoolSize; ++n) {
    if (SlotInUse[n]) continue;
    SlotInUse[n] = true;
    SlotItem[n] = Item;
    SlotHost[n] = HostOf(Item);
    NoteProgress();
    return n;
  }
  ReportMessage("Error - ran out of sockets to grab!");
  return -1;
}

void TmyScheduler::ReturnSlot(int Slot) {
  if (Slot < 0 || Slot >= PoolSize) return;
  SlotInUse[Slot] = false;
  SlotItem[Slot] = nullptr;
  SlotHost[Slot].clear();
  NoteProgress();
}

int TmyScheduler::SlotsInUse() const {
  return static_cast<int>(std::count(SlotInUse.begin(), SlotInUse.end(), true));
}

bool TmyScheduler::TellClockSetBack(const TmyOutlineItem* Item, bool SetBack) {
  if (!SetBack) {
    ToldClockSetBack.erase(Item);
    return false;
  }
  return ToldClockSetBack.insert(Item).second;
}

void TmyScheduler::NoteProgress() {
  LastProgressTick = Clock().TickCount();
}

void TmyScheduler::Forget(const TmyOutlineItem* Item) {
  if (InQueue.erase(Item)) std::erase(Queue, Item);
  std::replace(SlotItem.begin(), SlotItem.end(), const_cast<TmyOutlineItem*>(Item),
               static_cast<TmyOutlineItem*>(nullptr));
  RemoveUntilChanged(Item);
  ToldClockSetBack.erase(Item);
  KnownHosts.remove(Item);
}

void TmyScheduler::Wake() {
  // A call already due at once stays due: restarting its timer for every item a retrieve all queues
  // would register a timer anew per page.
  if (!InIdle && !(Timer.isActive() && Timer.interval() == 0)) Timer.start(0);
}

void TmyScheduler::Idle() {
  // A box opened by a start runs a nested event loop; the handler never runs inside itself.
  if (InIdle) return;
  InIdle = true;
  if (BatchStarted && IsBatchMode() && QueueCount() == 0 && Owner->GetFormRetrievalLevel() == 0) {
    if (!BatchEnded) {
      BatchEnded = true;
      InIdle = false;
      Timer.stop();
      // Closing for good destroys this scheduler; nothing of it may be touched afterwards.
      Owner->ReallyClose();
      return;
    }
  }
  if (BatchWatchdogFired()) return;
  LastTick = Clock().TickCount();
  if (static_cast<int32_t>(LastTick - LastIdleTick) > IdlePassSpacing && ModalMessageCount == 0) {
    Owner->HandleIdle();
    LastIdleTick = LastTick;
  }
  if (const auto next = NextToStart(); next != Queue.end() && !TClientSocket::BlockingCallInProgress()) {
    TmyOutlineItem* item = *next;
    Queue.erase(next);
    InQueue.erase(item);
    RetrieveItem(item);
  }
  InIdle = false;
  ScheduleNext();
}

bool TmyScheduler::BatchWatchdogFired() {
  if (!BatchStarted || !IsBatchMode() || BatchEnded) return false;
  if (!std::exchange(WatchdogArmed, true)) NoteProgress();
  const int64_t idle = static_cast<int32_t>(Clock().TickCount() - LastProgressTick);
  // A box on screen runs its own loop; closing the window under it waits until it is answered.
  if (idle < int64_t{Settings.BatchIdleSeconds} * 1000 || ModalMessageCount != 0) return false;
  BatchEnded = true;
  NoteExitCode(TExitCode::BatchStalled);
  TellBatchLog("Batch retrieval stopped: no retrieval made progress for " +
               QString::number(Settings.BatchIdleSeconds) + " seconds.");
  ClearQueue();
  for (TmyOutlineItem* item : SlotItem)
    if (item && item->Retrieval) item->Retrieval->StopRetrieving();
  InIdle = false;
  Timer.stop();
  Owner->ReallyClose();
  return true;
}

std::deque<TmyOutlineItem*>::iterator TmyScheduler::NextToStart() {
  if (Queue.empty() || ModalMessageCount != 0 ||
      Owner->GetFormRetrievalLevel() > Settings.MaxRetrievalLevel - 1)
    return Queue.end();
  // Folders and items that will not start leave the queue whatever their host.
  return std::find_if(Queue.begin(), Queue.end(), [this](const TmyOutlineItem* Item) {
    return Item->IsFolder || Item->Retrieving ||
           (RunningTo(HostOf(Item)) < Settings.MaxPerHost &&
            (FRenderer->HasRoom() || !RendersWithBrowser(Item)));
  });
}

QString TmyScheduler::HostOf(const TmyOutlineItem* Item) {
  TKnownHost& known = KnownHosts[Item];
  if (known.Host.isNull() || known.Path != Item->Path) {
    known.Path = Item->Path;
    known.Host = ParseAddress(Item->Path).Host.toLower();
  }
  return known.Host;
}

int TmyScheduler::RunningTo(const QString& Host) const {
  int running = 0;
  for (int n = 0; n < PoolSize; ++n)
    if (SlotInUse[n] && SlotItem[n] && SlotHost[n] == Host) ++running;
  return running;
}

void TmyScheduler::ScheduleNext() {
  if (MayStartNow()) {
    Timer.start(0);
    return;
  }
  // Sleep until the next per-line pass falls due and no longer: an idle outline wakes once a pass, and a
  // closed box or a changed setting is noticed at that pass.
  const int32_t sincePass = static_cast<int32_t>(Clock().TickCount() - LastIdleTick);
  Timer.start(std::clamp<int32_t>(IdlePassSpacing + 1 - sincePass, 1, IdlePassSpacing + 1));
}
