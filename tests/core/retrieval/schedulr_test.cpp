/*
 * Runs the scheduler against scripted local servers, and the client socket by itself. Items enter
 * the queue through AddToQueue or RetrieveAll and wait until both the overall level and the limit
 * per host leave room; RetrieveItem starts at once, without queuing, but still needs a slot. The
 * limits are in the shared Settings, so they are set before the event loop can start queued items.
 * WaitFor runs that loop until its condition holds; with a condition that is simply false it lets
 * time pass, to show that nothing happens.
 */
#include "app/messages.h"
#include "app/outcome.h"
#include "app/settings.h"
#include "cache/cachefile.h"
#include "model/kestitem.h"
#include "retrieval/clientsocket.h"
#include "retrieval_fixture.h"

TEST_F(RetrievalTest, TheQueueHoldsEachItemOnceInOrder) {
  TmyScheduler& scheduler = *Owner.Retrieval.Scheduler;
  Settings.MaxRetrievalLevel = 0;  // nothing leaves the queue meanwhile
  TmyOutlineItem* a = AddItem("http://127.0.0.1:1/a");
  TmyOutlineItem* b = AddItem("http://127.0.0.1:1/b");
  TmyOutlineItem* c = AddItem("http://127.0.0.1:1/c");
  scheduler.AddToQueue(a);
  scheduler.AddToQueue(b);
  // A second add changes nothing: the item keeps its first place and is not moved to the end.
  scheduler.AddToQueue(a);
  scheduler.AddToQueue(c);
  EXPECT_EQ(scheduler.QueuedItems(), (std::deque<TmyOutlineItem*>{a, b, c}));
  scheduler.MoveToFront(a);
  // Moving an item that is not queued must not add it.
  scheduler.MoveToFront(AddItem("not queued"));
  EXPECT_EQ(scheduler.QueuedItems(), (std::deque<TmyOutlineItem*>{a, b, c}));
  scheduler.MoveToFront(c);
  EXPECT_EQ(scheduler.QueuedItems(), (std::deque<TmyOutlineItem*>{c, a, b}));
  scheduler.RemoveFromQueue(a);
  EXPECT_FALSE(scheduler.IsQueued(a));
  EXPECT_EQ(scheduler.QueueCount(), 2);
  // A null item is reported in a message and does not enter the queue.
  scheduler.AddToQueue(nullptr);
  EXPECT_EQ(Home.Dialogs().Texts("message"),
            QStringList(MessageWithRequest("ERROR - Could not add empty item for retrieval!")));
  scheduler.ClearQueue();
  EXPECT_EQ(scheduler.QueueCount(), 0);
  // Gives the scheduler time to start something from the cleared queue, which it must not do.
  WaitFor([] { return false; }, 100);
  EXPECT_EQ(Owner.Status.GetFormRetrievalLevel(), 0);
}

TEST_F(RetrievalTest, NeverMoreThanTheLevelRetrieveFromTheQueue) {
  Settings.MaxRetrievalLevel = 3;
  TScriptedServer server(TServerScript::Trickle, HttpResponse("<p>a slow page</p>"));
  std::vector<TmyOutlineItem*> items;
  for (int i = 0; i < 10; ++i) items.push_back(AddItem(server.Url("/" + QString::number(i))));
  Owner.Retrieval.RetrieveAll();
  // The update button is disabled and enabled again within the call, before any page has arrived.
  EXPECT_EQ(Owner.UpdateBtnStates, (std::vector<bool>{false, true}));
  int most = 0;
  // The condition also samples the level each time it is checked. It needs all three parts: ten
  // requests alone would leave the last pages still on their way.
  ASSERT_TRUE(WaitFor([&] {
    most = std::max(most, static_cast<int>(Owner.Status.GetFormRetrievalLevel()));
    return server.Requests.size() == 10 && Owner.Status.GetFormRetrievalLevel() == 0 &&
           Owner.Retrieval.Scheduler->QueueCount() == 0;
  }));
  // Exactly 3 shows that the level is used in full as well as kept. Samples can miss a short peak,
  // so the server's own count of open connections is checked too.
  EXPECT_EQ(most, 3);
  EXPECT_LE(server.MostOpen, 3);
  for (TmyOutlineItem* item : items) EXPECT_EQ(item->Data, HttpResponse("<p>a slow page</p>"));
  // Queued in outline order and taken front first.
  for (int i = 0; i < 10; ++i)
    EXPECT_TRUE(server.Requests[i].startsWith("GET /" + QByteArray::number(i) + " "));
}

// A full host must not hold up the rest of the queue: its items are passed over and keep their
// places, while items of another host behind them start.
TEST_F(RetrievalTest, NeverMoreThanMaxPerHostToOneHostAndOtherHostsOvertake) {
  Settings.MaxPerHost = 2;
  // Two hosts by name, each with a slow server; the queue holds the first host's items first.
  TScriptedServer first(TServerScript::Trickle, HttpResponse(QByteArray(300, 'a')));
  TScriptedServer second(TServerScript::Trickle, HttpResponse(QByteArray(300, 'b')));
  std::vector<TmyOutlineItem*> items;
  for (int i = 0; i < 5; ++i) items.push_back(AddItem(first.Url("/" + QString::number(i))));
  for (int i = 0; i < 5; ++i)
    items.push_back(AddItem("http://localhost:" + QString::number(second.Port()) + "/" + QString::number(i)));
  for (TmyOutlineItem* item : items) Owner.Retrieval.Scheduler->AddToQueue(item);
  ASSERT_TRUE(WaitFor([&] { return second.Requests.size() >= 1; }));
  // The second host started while the first host's items were still queued.
  EXPECT_GT(Owner.Retrieval.Scheduler->QueueCount(), 0);
  // Five slow pages per host, two at a time, take at least three rounds, hence the longer time
  // allowed.
  ASSERT_TRUE(WaitFor(
      [&] {
        return Owner.Retrieval.Scheduler->QueueCount() == 0 && Owner.Status.GetFormRetrievalLevel() == 0;
      },
      30000));
  EXPECT_EQ(first.Requests.size(), 5u);
  EXPECT_EQ(second.Requests.size(), 5u);
  // Equal to 2 and not just at most 2: each host gets its full share.
  EXPECT_EQ(first.MostOpen, 2);
  EXPECT_EQ(second.MostOpen, 2);
  for (const TmyOutlineItem* item : items) EXPECT_EQ(item->ResultCode, 0);
}

TEST_F(RetrievalTest, TwoPortsOfOneHostShareItsSlots) {
  Settings.MaxPerHost = 1;
  TScriptedServer first(TServerScript::NeverAnswer);
  TScriptedServer second(TServerScript::NeverAnswer);
  const QString port = QString::number(second.Port());
  TmyOutlineItem* one = AddItem(first.Url("/one"));
  TmyOutlineItem* sameHost = AddItem("http://127.0.0.1:" + port + "/same");
  TmyOutlineItem* otherHost = AddItem("http://localhost:" + port + "/other");
  for (TmyOutlineItem* item : {one, sameHost, otherHost}) Owner.Retrieval.Scheduler->AddToQueue(item);
  // Once the host queued behind has started, the second port of the first host has been passed over.
  ASSERT_TRUE(WaitFor([&] { return first.Requests.size() == 1 && second.Requests.size() == 1; }));
  // A request can arrive in pieces, so its end is awaited before its start is compared.
  ASSERT_TRUE(WaitFor([&] { return second.Requests[0].endsWith("\r\n\r\n"); }));
  EXPECT_TRUE(second.Requests[0].startsWith("GET /other "));
  EXPECT_FALSE(sameHost->Retrieving);
  EXPECT_TRUE(Owner.Retrieval.Scheduler->IsQueued(sameHost));
  // The servers never answer, so the two running retrievals have to be stopped.
  Owner.Retrieval.StopAll();
}

TEST_F(RetrievalTest, AQueuedItemWhoseAddressChangedIsWeighedByItsNewHost) {
  Settings.MaxPerHost = 1;
  TScriptedServer first(TServerScript::NeverAnswer);
  TScriptedServer second(TServerScript::NeverAnswer);
  TmyOutlineItem* running = AddItem(first.Url("/running"));
  TmyOutlineItem* moved = AddItem(first.Url("/moved"));
  for (TmyOutlineItem* item : {running, moved}) Owner.Retrieval.Scheduler->AddToQueue(item);
  // By now the scheduler has found the first host full for the item behind.
  ASSERT_TRUE(WaitFor([&] { return first.Requests.size() == 1; }));
  EXPECT_TRUE(Owner.Retrieval.Scheduler->IsQueued(moved));
  // The item now belongs to localhost, whose only slot is free. Wake makes the scheduler go
  // through the queue again, and it has to use the new path and not what it found for the old one.
  moved->Path = "http://localhost:" + QString::number(second.Port()) + "/moved";
  Owner.Retrieval.Scheduler->Wake();
  EXPECT_TRUE(WaitFor([&] { return second.Requests.size() == 1; }));
  Owner.Retrieval.StopAll();
}

TEST_F(RetrievalTest, QueuedItemsWaitWhileAMessageIsOpen) {
  TScriptedServer server(TServerScript::Answer, HttpResponse("x"));
  TmyOutlineItem* item = AddItem(server.Url());
  // Stands in for an open message box. The item stays queued as long as the count is above zero.
  ModalMessageCount = 1;
  Owner.Retrieval.Scheduler->AddToQueue(item);
  WaitFor([] { return false; }, 150);
  EXPECT_TRUE(server.Requests.empty());
  EXPECT_TRUE(Owner.Retrieval.Scheduler->IsQueued(item));
  // Nothing wakes the scheduler here; it has to notice by itself that the message is gone.
  ModalMessageCount = 0;
  EXPECT_TRUE(WaitFor([&] { return item->DataSize > 0; }));
}

TEST_F(RetrievalTest, ALevelOfZeroStartsNothingFromTheQueue) {
  Settings.MaxRetrievalLevel = 0;
  TScriptedServer server(TServerScript::Answer, HttpResponse("x"));
  Owner.Retrieval.Scheduler->AddToQueue(AddItem(server.Url()));
  WaitFor([] { return false; }, 150);
  EXPECT_TRUE(server.Requests.empty());
}

// Items with nothing to retrieve are dropped when their turn comes. If they stayed at the front,
// the page behind them might never start.
TEST_F(RetrievalTest, FoldersAndEmptyPathsLeaveTheQueueWithoutEffect) {
  TScriptedServer server(TServerScript::Answer, HttpResponse("x"));
  TmyOutlineItem* folder = AddFolder();
  TmyOutlineItem* empty = AddItem("");
  TmyOutlineItem* page = AddItem(server.Url());
  Owner.Retrieval.Scheduler->AddToQueue(folder);
  Owner.Retrieval.Scheduler->AddToQueue(empty);
  Owner.Retrieval.Scheduler->AddToQueue(page);
  EXPECT_TRUE(WaitFor([&] { return page->DataSize > 0 && Owner.Retrieval.Scheduler->QueueCount() == 0; }));
  EXPECT_EQ(server.Requests.size(), 1u);
  EXPECT_EQ(folder->ResultCode, 0);
}

// Direct starts do not wait in the queue, so the ten slots are what bounds them. The eleventh is
// turned down with two messages and leaves nothing behind: the level stays at 10.
TEST_F(RetrievalTest, TheEleventhDirectStartFindsNoSocket) {
  TScriptedServer server(TServerScript::NeverAnswer);
  std::vector<TmyOutlineItem*> items;
  for (int i = 0; i < 11; ++i) items.push_back(AddItem(server.Url()));
  for (int i = 0; i < 10; ++i) RetrieveItem(items[i]);
  EXPECT_EQ(Owner.Retrieval.Scheduler->SlotsInUse(), 10);
  EXPECT_TRUE(Home.Dialogs().Shown.empty());
  RetrieveItem(items[10]);
  EXPECT_FALSE(items[10]->Retrieving);
  EXPECT_EQ(Home.Dialogs().Texts("message"),
            (QStringList{"Already at max retrieval level, but " + QString::number(items[10]->CacheID) +
                             "wants a socket.",
                         MessageWithRequest("Error - ran out of sockets to grab!")}));
  EXPECT_EQ(Owner.Status.GetFormRetrievalLevel(), 10);
  Owner.Retrieval.StopAll();
  EXPECT_EQ(Owner.Retrieval.Scheduler->SlotsInUse(), 0);
}

TEST_F(RetrievalTest, StopAllInTheMiddleOfABatchOfSlowServers) {
  Settings.MaxRetrievalLevel = 3;
  TScriptedServer server(TServerScript::NeverAnswer);
  for (int i = 0; i < 6; ++i) AddItem(server.Url());
  // Turned on so that the test can see StopAll turn it off.
  Owner.Retrieval.SetAutoRetrieval(true);
  Owner.Retrieval.RetrieveAll();
  ASSERT_TRUE(WaitFor([&] { return Owner.Status.GetFormRetrievalLevel() == 3; }));
  Owner.Retrieval.StopAll();
  // Checked without running the event loop first: everything has to be over when StopAll returns.
  EXPECT_EQ(Owner.Status.GetFormRetrievalLevel(), 0);
  EXPECT_EQ(Owner.Retrieval.Scheduler->QueueCount(), 0);
  EXPECT_FALSE(Owner.Retrieval.AutoRetrieval());
  EXPECT_EQ(Owner.Status.Caption(), "Stopped all retrieving. Automatic Retrieval turned off.");
  EXPECT_EQ(Owner.StopAllStates.back(), false);
  int stopped = 0;
  for (int line = 1; line <= Owner.Document.Outline1.ItemCount(); ++line)
    stopped += Owner.Document.Outline1.Data(line)->ResultCode == 2;
  EXPECT_EQ(stopped, 3);
  EXPECT_TRUE(WaitFor([&] { return server.Open == 0; }));
  WaitFor([] { return false; }, 100);
  // Still three: the slots that became free were not given to the other items.
  EXPECT_EQ(server.Requests.size(), 3u);
}

TEST_F(RetrievalTest, StopAllStaysEnabledWhileItemsAreQueued) {
  TScriptedServer server(TServerScript::NeverAnswer);
  TmyOutlineItem* running = AddItem(server.Url());
  RetrieveItem(running);
  // Set after the direct start, so the next item stays in the queue.
  Settings.MaxRetrievalLevel = 0;
  Owner.Retrieval.Scheduler->AddToQueue(AddItem(server.Url()));
  running->StopRetrieving();
  // The end of the running item adds no "false", because there is still a queued one that Stop All
  // could remove.
  EXPECT_EQ(Owner.StopAllStates, std::vector<bool>{true});
}

TEST_F(RetrievalTest, BatchModeEndsOnceTheWorkIsDone) {
  TScriptedServer server(TServerScript::Answer, HttpResponse("x"));
  TmyOutlineItem* item = AddItem(server.Url());
  CommandLine = QStringList{"updateall"};
  Owner.Retrieval.RetrieveAll();
  // Set once the work is queued, so the batch has something to finish before it can end.
  BatchStarted = true;
  ASSERT_TRUE(WaitFor([&] { return Owner.ReallyCloses > 0; }));
  EXPECT_EQ(item->DataSize, HttpResponse("x").size());
  EXPECT_FALSE(Owner.Retrieval.Scheduler);  // it closed from inside the scheduler's own handler
  // More turns of the loop must not close the window a second time.
  WaitFor([] { return false; }, 100);
  EXPECT_EQ(Owner.ReallyCloses, 1);
}

// Without a window nobody looks at the copies, so a batch frees each one after writing it to the
// cache and keeps only its size. Run once in each mode on the same steps.
TEST_F(RetrievalTest, BatchModeLetsGoOfEachCopyOnceItsRetrievalEndsAndTheWindowKeepsIt) {
  for (const bool batch : {false, true}) {
    TScriptedServer server(TServerScript::Answer, HttpResponse("<p>first</p>"));
    TmyOutlineItem* item = AddItem(server.Url());
    Settings.CompareMode = 1;
    Retrieve(item);
    server.Response = HttpResponse("<p>second</p>");
    // Switched only now, so that the first retrieval runs in window mode in both rounds and leaves
    // a copy to compare with.
    CommandLine = batch ? QStringList{"updateall"} : QStringList{};
    Retrieve(item);
    // The size stays known even where the data is gone.
    ASSERT_EQ(item->DataSize, HttpResponse("<p>second</p>").size()) << batch;
    EXPECT_EQ(item->Data.isEmpty(), batch);
    EXPECT_EQ(item->DataForm == nullptr, batch);
    // Asked for again, the copy comes back from the cache.
    EnsureCacheLoaded(item);
    EXPECT_EQ(item->Data, HttpResponse("<p>second</p>")) << batch;
    // The next round's first retrieval has to start outside batch mode again.
    CommandLine = {};
  }
}

TEST_F(RetrievalTest, BatchModeGivesUpOnlyAfterTheIdleTimeWithoutProgress) {
  TScriptedServer server(TServerScript::NeverAnswer);
  TmyOutlineItem* item = AddItem(server.Url());
  Settings.BatchIdleSeconds = 300;
  CommandLine = QStringList{"updateall"};
  Owner.Retrieval.RetrieveAll();
  BatchStarted = true;
  // The retrieval has to be under way before the clock moves, or the idle time would not be
  // measured from its last progress.
  ASSERT_TRUE(WaitFor([&] { return server.Requests.size() == 1; }));
  // 299 seconds are still below the 300 allowed; the 2 added later make 301. Only the test clock
  // moves, so the short waits in between give the scheduler real time to look at it.
  Home.Clock().AdvanceSeconds(299);
  WaitFor([] { return false; }, 100);
  EXPECT_EQ(Owner.ReallyCloses, 0);
  EXPECT_TRUE(item->Retrieving);
  Home.Clock().AdvanceSeconds(2);
  ASSERT_TRUE(WaitFor([&] { return Owner.ReallyCloses > 0; }));
  // Giving up stops the item like a user would, and the exit code tells this end from a normal
  // one.
  EXPECT_EQ(item->ResultCode, 2);
  EXPECT_EQ(ExitCode(), TExitCode::BatchStalled);
}

TEST_F(RetrievalTest, ADeletedLineLeavesTheQueueAndStopsItsRetrieval) {
  TScriptedServer server(TServerScript::NeverAnswer);
  TmyOutlineItem* running = AddItem(server.Url());
  RetrieveItem(running);
  // Keeps the next item in the queue, so that one line is deleted while queued and the other while
  // retrieving.
  Settings.MaxRetrievalLevel = 0;
  TmyOutlineItem* queued = AddItem(server.Url());
  Owner.Retrieval.Scheduler->AddToQueue(queued);
  Owner.Retrieval.Scheduler->AddUntilChanged(queued);
  Owner.Document.Outline1.Delete(LineOf(queued));
  Owner.Document.Outline1.Delete(LineOf(running));
  EXPECT_EQ(Owner.Retrieval.Scheduler->QueueCount(), 0);
  EXPECT_EQ(Owner.Retrieval.Scheduler->SlotsInUse(), 0);
  EXPECT_EQ(Owner.Status.GetFormRetrievalLevel(), 0);
  // With room to start again, an item left behind in the queue or on the until-changed list would
  // now be used after its line was deleted.
  Settings.MaxRetrievalLevel = 10;
  WaitFor([] { return false; }, 100);
}

TEST(ClientSocket, EventsComeInOrderOneAtATime) {
  TScriptedServer server(TServerScript::Answer, QByteArray(1000, 'r'));
  TClientSocket socket;
  QStringList events;
  bool inHandler = false;
  bool nested = false;
  qint64 received = 0;
  // Records each event, and whether it came in while the read handler was still running.
  auto note = [&](const QString& Event) {
    nested |= inHandler;
    events << Event;
  };
  socket.OnInfo = [&](int Code) { note("info " + QString::number(Code)); };
  socket.OnConnect = [&] {
    note("connect");
    socket.SendText("GET / HTTP/1.0\r\n\r\n");
  };
  socket.OnRead = [&] {
    note("read");
    // Set after the note above, so that the read event does not count itself as nested.
    inHandler = true;
    // Much smaller than the answer: 1000 bytes take at least ten reads, so the event has to come
    // again as long as data is left.
    char buffer[100];
    received += socket.Receive(buffer, sizeof buffer);
    // A box opened here runs the event loop; nothing of this socket may come in meanwhile.
    WaitFor([] { return false; }, 5);
    inHandler = false;
  };
  socket.OnDisconnect = [&] { note("disconnect"); };
  socket.SetAddress("127.0.0.1");
  socket.SetPort(server.Port());
  socket.Open();
  ASSERT_TRUE(WaitFor([&] { return events.contains("info 7"); }));
  EXPECT_FALSE(nested);
  EXPECT_EQ(received, 1000);
  // Keeps the first of each event, which folds the many reads into one and leaves the order of
  // first arrival.
  events.removeDuplicates();
  EXPECT_EQ(events, (QStringList{"info 1", "info 2", "info 3", "connect", "read", "disconnect", "info 7"}));
}

// Setting one clears the other, so that a socket has a single target.
TEST(ClientSocket, HostAndAddressReplaceEachOther) {
  TClientSocket socket;
  socket.SetHost("server");
  socket.SetAddress("10.1.2.3");
  EXPECT_TRUE(socket.Host().isEmpty());
  socket.SetHost("server");
  EXPECT_TRUE(socket.Address().isEmpty());
  EXPECT_FALSE(TClientSocket::BlockingCallInProgress());
  // Closing a socket that was never opened, and closing it twice, has to be harmless.
  socket.Close();
  socket.Close();
}
