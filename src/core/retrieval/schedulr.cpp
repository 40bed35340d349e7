#include "retrieval/schedulr.h"

#include <algorithm>

#include "app/clock.h"
#include "app/messages.h"
#include "app/settings.h"
#include "model/itemowner.h"
#include "model/kestitem.h"
#include "retrieval/clientsocket.h"
#include "retrieval/request.h"
#include "retrieval/retrieve.h"

namespace {

constexpr int32_t IdlePassSpacing = 100;  // milliseconds between two per-line passes
constexpr int LongestSleep = 50;          // milliseconds

QString HostOf(const TmyOutlineItem* Item) {
  return ParseAddress(Item->Path).Host.toLower();
}

}  // namespace

TmyScheduler::TmyScheduler(TItemOwner* AOwner) : Owner(AOwner) {
  LastTick = Clock().TickCount();
  LastIdleTick = LastTick;
  Timer.setSingleShot(true);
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
  Wake();
}

void TmyScheduler::RemoveFromQueue(TmyOutlineItem* Item) {
  std::erase(Queue, Item);
}

void TmyScheduler::MoveToFront(TmyOutlineItem* Item) {
  const auto found = std::find(Queue.begin(), Queue.end(), Item);
  if (found == Queue.end() || found == Queue.begin()) return;
  Queue.erase(found);
  Queue.push_front(Item);
}

bool TmyScheduler::IsQueued(const TmyOutlineItem* Item) const {
  return std::find(Queue.begin(), Queue.end(), Item) != Queue.end();
}

void TmyScheduler::ClearQueue() {
  Queue.clear();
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

TClientSocket* TmyScheduler::GrabSocket(const TmyOutlineItem* Item) {
  if (SocketsPending) {
    for (auto& socket : Sockets) socket = std::make_unique<TClientSocket>();
    SocketInUse.fill(false);
    SocketsPending = false;
  }
  if (SocketsInUse() == Settings.MaxRetrievalLevel)
    ReportMessage("Already at max retrieval level, but " + QString::number(Item->CacheID) +
                  "wants a socket.");
  for (int n = 0; n < PoolSize; ++n) {
    if (SocketInUse[n]) continue;
    SocketInUse[n] = true;
    SocketHost[n] = HostOf(Item);
    return Sockets[n].get();
  }
  ReportMessage("Error - ran out of sockets to grab!");
  return nullptr;
}

void TmyScheduler::ReturnSocket(const TClientSocket* Socket) {
  for (int n = 0; n < PoolSize; ++n) {
    if (Sockets[n].get() != Socket) continue;
    SocketInUse[n] = false;
    SocketHost[n].clear();
    // No late event of a finished retrieval may reach its item.
    Sockets[n]->ClearHandlers();
  }
}

int TmyScheduler::SocketsInUse() const {
  return static_cast<int>(std::count(SocketInUse.begin(), SocketInUse.end(), true));
}

bool TmyScheduler::TellClockSetBack(const TmyOutlineItem* Item, bool SetBack) {
  if (!SetBack) {
    ToldClockSetBack.erase(Item);
    return false;
  }
  return ToldClockSetBack.insert(Item).second;
}

void TmyScheduler::Forget(const TmyOutlineItem* Item) {
  std::erase(Queue, Item);
  RemoveUntilChanged(Item);
  ToldClockSetBack.erase(Item);
}

void TmyScheduler::Wake() {
  if (!InIdle) Timer.start(0);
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
  LastTick = Clock().TickCount();
  if (static_cast<int32_t>(LastTick - LastIdleTick) > IdlePassSpacing && ModalMessageCount == 0) {
    Owner->HandleIdle();
    LastIdleTick = LastTick;
  }
  if (const auto next = NextToStart(); next != Queue.end() && !TClientSocket::BlockingCallInProgress()) {
    TmyOutlineItem* item = *next;
    Queue.erase(next);
    RetrieveItem(item);
  }
  InIdle = false;
  ScheduleNext();
}

std::deque<TmyOutlineItem*>::iterator TmyScheduler::NextToStart() {
  if (Queue.empty() || ModalMessageCount != 0 ||
      Owner->GetFormRetrievalLevel() > Settings.MaxRetrievalLevel - 1)
    return Queue.end();
  // Folders and items that will not start leave the queue whatever their host.
  return std::find_if(Queue.begin(), Queue.end(), [this](const TmyOutlineItem* Item) {
    return Item->IsFolder || Item->Retrieving || RunningTo(HostOf(Item)) < Settings.MaxPerHost;
  });
}

int TmyScheduler::RunningTo(const QString& Host) const {
  int running = 0;
  for (int n = 0; n < PoolSize; ++n)
    if (SocketInUse[n] && SocketHost[n] == Host) ++running;
  return running;
}

void TmyScheduler::ScheduleNext() {
  if (MayStartNow()) {
    Timer.start(0);
    return;
  }
  // Sleep until the next per-line pass falls due, but never so long that a closed box or a changed
  // setting goes unnoticed for long.
  const int32_t sincePass = static_cast<int32_t>(Clock().TickCount() - LastIdleTick);
  Timer.start(std::clamp<int32_t>(IdlePassSpacing + 1 - sincePass, 1, LongestSleep));
}
