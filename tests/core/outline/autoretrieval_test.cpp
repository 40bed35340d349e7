/*
 * Drives automatic retrieval by hand on a test clock: a test sets intervals and retrieval times,
 * moves the clock, calls the idle handler and looks at the scheduler's queue. Two mechanisms find
 * due items, a pass that takes the outline line by line and an index of due times that finds an
 * item wherever the pass stands. The index has to be told when a retrieval time or an interval is
 * written directly, which is why LastRetrievedChanged and IntervalsChanged follow such writes.
 * Further tests cover the commands that fill or clear the queue, and the point at which an item
 * counts as overdue.
 */
#include "outline/autoretrieval.h"

#include <unordered_map>

#include "app/messages.h"
#include "retrieval_fixture.h"

namespace {

// Automatic retrieval tests never run the event loop, so what is queued stays queued.
class AutoRetrievalTest : public RetrievalTest {
 protected:
  // Most of the tests need the scan running; those about the switch turn it off themselves.
  AutoRetrievalTest() { Owner.Retrieval.SetAutoRetrieval(true); }
  // One full pass of the per-line scan over every line.
  void ScanAll() {
    // One call moves the pass by one line, so as many calls as there are lines cover the outline
    // once.
    for (int i = 0; i < Owner.Document.Outline1.ItemCount(); ++i) Owner.Retrieval.HandleIdle();
  }
  // Times are counted in days, so seconds are divided by 86400: an hour is 3600 / 86400 = 1/24.
  TDateTime SecondsAgo(double Seconds) { return Home.Clock().NowValue - Seconds / 86400; }
};

}  // namespace

TEST_F(AutoRetrievalTest, IntervalsComeFromTheNearestFolderThatSetsOne) {
  // The global scale counts from 0 and an item's from 1: TimeScale 0 means seconds and comes out
  // as Unit 1 below, just as RetrieveScale 1 does.
  Settings.TimeScale = 0;
  Settings.TimeUnit = 7;
  TmyOutlineItem* top = AddItem("top");
  TmyOutlineItem* outer = AddFolder();
  outer->RetrieveMode = 1;
  outer->RetrieveScale = 1;
  outer->RetrieveCount = 10;
  TmyOutlineItem* middle = AddFolder(LineOf(outer));  // passes its parent's on
  TmyOutlineItem* deep = AddItem("deep", LineOf(middle));
  TmyOutlineItem* off = AddFolder();
  off->RetrieveMode = 0;
  TmyOutlineItem* silenced = AddItem("silenced", LineOf(off));

  const TInterval global = ResolveInterval(Owner.Document.Outline1, LineOf(top), true);
  EXPECT_TRUE(global.Enabled);
  EXPECT_EQ(global.Unit, 1);
  EXPECT_EQ(global.Count, 7);
  // The last argument is the global switch. With it off, an item that falls back on the global
  // interval has none.
  EXPECT_FALSE(ResolveInterval(Owner.Document.Outline1, LineOf(top), false).Enabled);
  // The search climbs from deep past middle to outer and stops there, so the global 7 seconds are
  // not reached.
  const TInterval inherited = ResolveInterval(Owner.Document.Outline1, LineOf(deep), true);
  EXPECT_TRUE(inherited.Enabled);
  EXPECT_EQ(inherited.Unit, 1);
  EXPECT_EQ(inherited.Count, 10);
  // A folder switched off ends the search as well: the global interval must not bring its items
  // back.
  EXPECT_FALSE(ResolveInterval(Owner.Document.Outline1, LineOf(silenced), true).Enabled);
}

TEST_F(AutoRetrievalTest, TheScanQueuesItemsWhoseIntervalHasRunOut) {
  Settings.TimeScale = 1;  // minutes
  Settings.TimeUnit = 1;
  TmyOutlineItem* item = AddItem("http://server/a");
  item->LastRetrieved = SecondsAgo(30);
  ScanAll();
  EXPECT_FALSE(Owner.Retrieval.Scheduler->IsQueued(item));
  // 30 + 31 = 61 seconds, just past the interval of one minute.
  Home.Clock().AdvanceSeconds(31);
  ScanAll();
  EXPECT_TRUE(Owner.Retrieval.Scheduler->IsQueued(item));
  EXPECT_EQ(Owner.Status.Caption(), " Soon to be retrieved: http://server/a");
  EXPECT_EQ(Home.Dialogs().Cursor(), TCursorShape::Default);
}

TEST_F(AutoRetrievalTest, OwnIntervalsAndSwitchedOffItems) {
  TmyOutlineItem* own = AddItem("own");
  own->RetrieveMode = 1;
  // Scale 3 is hours, so the interval is two hours and a retrieval three hours ago makes the item
  // due.
  own->RetrieveScale = 3;
  own->RetrieveCount = 2;
  own->LastRetrieved = SecondsAgo(3 * 3600);
  TmyOutlineItem* manual = AddItem("manual");
  manual->RetrieveMode = 0;
  TmyOutlineItem* retrieving = AddItem("retrieving");
  retrieving->Retrieving = true;  // as though under way; the scan must leave it alone
  ScanAll();
  EXPECT_TRUE(Owner.Retrieval.Scheduler->IsQueued(own));
  EXPECT_FALSE(Owner.Retrieval.Scheduler->IsQueued(manual));
  EXPECT_FALSE(Owner.Retrieval.Scheduler->IsQueued(retrieving));
  // The flag was set directly and not through SetRetrieving, so the owner's level never moved; it
  // is taken back the same way.
  retrieving->Retrieving = false;
}

TEST_F(AutoRetrievalTest, WithAutomaticRetrievalOffTheScanStandsStill) {
  AddItem("a");
  Owner.Retrieval.SetAutoRetrieval(false);
  // A known starting place, so that any step of the scan would show.
  Owner.Retrieval.IdleScanPos = 1;
  ScanAll();
  EXPECT_EQ(Owner.Retrieval.IdleScanPos, 1);
  EXPECT_EQ(Owner.Retrieval.Scheduler->QueueCount(), 0);
  EXPECT_EQ(Owner.Status.RotateFrame(), -1);  // the sleepy face
}

TEST_F(AutoRetrievalTest, ASetBackClockIsToldOncePerItem) {
  TmyOutlineItem* item = AddItem("a");
  item->LastRetrieved = Home.Clock().NowValue + 1.0 / 24;  // an hour ahead of the clock
  // The item stays ahead of the clock through all three passes, yet the note comes once: a pass
  // must not repeat it for the same item.
  for (int pass = 0; pass < 3; ++pass) ScanAll();
  EXPECT_EQ(Home.Dialogs().Texts("message"), QStringList("Note: Clock has been set back."));
  EXPECT_FALSE(Owner.Retrieval.Scheduler->IsQueued(item));
  // The clock passes its time, and is set back once more.
  Home.Clock().AdvanceSeconds(2 * 3600);
  // Once the clock has passed the item's time, the item is due again and its note is forgotten, so
  // the next set-back is told anew.
  ScanAll();
  EXPECT_TRUE(Owner.Retrieval.Scheduler->IsQueued(item));
  Owner.Retrieval.Scheduler->ClearQueue();
  item->LastRetrieved = Home.Clock().NowValue + 1.0 / 24;
  ScanAll();
  EXPECT_EQ(Home.Dialogs().Texts("message").size(), 2);
}

TEST_F(AutoRetrievalTest, RetrieveAllQueuesEveryLineNotRetrieving) {
  TmyOutlineItem* folder = AddFolder();
  TmyOutlineItem* inside = AddItem("inside", LineOf(folder));
  TmyOutlineItem* busy = AddItem("busy");
  busy->Retrieving = true;
  Owner.Retrieval.RetrieveAll();
  // The folder itself is queued here, while Retrieve on a folder queues just what lies below it.
  // The busy item is passed over.
  EXPECT_EQ(Owner.Retrieval.Scheduler->QueuedItems(), (std::deque<TmyOutlineItem*>{folder, inside}));
  busy->Retrieving = false;
  // The buttons are updated twice, with false first and true at the end.
  EXPECT_EQ(Owner.UpdateBtnStates, (std::vector<bool>{false, true}));
  EXPECT_FALSE(Owner.Retrieval.RetrievingAll);
}

TEST_F(AutoRetrievalTest, RetrievingAFolderQueuesEverythingBelowIt) {
  TmyOutlineItem* top = AddFolder();
  TmyOutlineItem* a = AddItem("a", LineOf(top));
  TmyOutlineItem* sub = AddFolder(LineOf(top));
  TmyOutlineItem* b = AddItem("b", LineOf(sub));
  TmyOutlineItem* subsub = AddFolder(LineOf(sub));
  TmyOutlineItem* c = AddItem("c", LineOf(subsub));
  AddItem("outside");
  Owner.Commands.PopupItemIndex = LineOf(top);
  Owner.Retrieval.Retrieve(Owner.Commands.PopupItemIndex);
  // The order is that of the outline from top to bottom, with each subfolder ahead of its own
  // contents. Neither the chosen folder nor the item outside it is queued.
  EXPECT_EQ(Owner.Retrieval.Scheduler->QueuedItems(), (std::deque<TmyOutlineItem*>{a, sub, b, subsub, c}));
}

TEST_F(AutoRetrievalTest, PopupRetrievePutsAnItemFirst) {
  TmyOutlineItem* a = AddItem("a");
  TmyOutlineItem* b = AddItem("b");
  Owner.Retrieval.Scheduler->AddToQueue(a);
  Owner.Commands.PopupItemIndex = LineOf(b);
  Owner.Retrieval.Retrieve(Owner.Commands.PopupItemIndex);
  // An item chosen by hand goes ahead of a, which was queued earlier.
  EXPECT_EQ(Owner.Retrieval.Scheduler->QueuedItems(), (std::deque<TmyOutlineItem*>{b, a}));
  EXPECT_EQ(Owner.Status.Caption(), " Next to be retrieved: b");
  // Lines start at 1, so 0 means no line was chosen, and the three commands must leave the queue
  // as it is.
  Owner.Commands.PopupItemIndex = 0;
  Owner.Retrieval.Retrieve(Owner.Commands.PopupItemIndex);
  Owner.Retrieval.RetrieveUntilChanged(Owner.Commands.PopupItemIndex);
  Owner.Retrieval.StopRetrieving(Owner.Commands.PopupItemIndex);
  EXPECT_EQ(Owner.Retrieval.Scheduler->QueueCount(), 2);
}

TEST_F(AutoRetrievalTest, TheMenuEntrySwitchesAutomaticRetrieval) {
  Owner.Retrieval.SetAutoRetrieval(false);
  // An item can be queued by hand while automatic retrieval is off, and turning it on keeps the
  // queue. Turning it off below empties the queue, whoever filled it.
  Owner.Retrieval.Scheduler->AddToQueue(AddItem("a"));
  Owner.Retrieval.SwitchAutoRetrieval();
  EXPECT_TRUE(Owner.Retrieval.AutoRetrieval());
  EXPECT_EQ(Owner.Status.Caption(), "Automatic Retrieval turned on.");
  Owner.Retrieval.SwitchAutoRetrieval();
  EXPECT_FALSE(Owner.Retrieval.AutoRetrieval());
  EXPECT_EQ(Owner.Retrieval.Scheduler->QueueCount(), 0);
  EXPECT_EQ(Owner.Status.Caption(), "Stopped all retrieving. Automatic Retrieval turned off.");
}

TEST_F(AutoRetrievalTest, ThePerLinePassRunsAtMostEvery100ms) {
  // Both items are switched off, so nothing is queued and the scan position alone shows whether a
  // pass ran.
  AddItem("a")->RetrieveMode = 0;
  AddItem("b")->RetrieveMode = 0;
  TmyScheduler& scheduler = *Owner.Retrieval.Scheduler;
  Owner.Retrieval.IdleScanPos = 1;
  scheduler.Idle();
  EXPECT_EQ(Owner.Retrieval.IdleScanPos, 1);
  // The wait must be longer than 100 ms: at exactly 100 the position stays, at 101 it moves on.
  Home.Clock().Ticks += 100;
  scheduler.Idle();
  EXPECT_EQ(Owner.Retrieval.IdleScanPos, 1);
  Home.Clock().Ticks += 1;
  scheduler.Idle();
  EXPECT_EQ(Owner.Retrieval.IdleScanPos, 2);
  // An open message holds the pass back however much time has gone by. The count is shared by the
  // whole program, so it is put back to 0 at the end.
  ModalMessageCount = 1;
  Home.Clock().Ticks += 500;
  scheduler.Idle();
  EXPECT_EQ(Owner.Retrieval.IdleScanPos, 2);
  ModalMessageCount = 0;
}

TEST_F(AutoRetrievalTest, ADueItemIsQueuedWithinASecondWhereverThePassIs) {
  Settings.TimeScale = 2;  // hours: nothing else falls due
  Settings.TimeUnit = 1;
  for (int i = 0; i < 2000; ++i)
    AddItem("http://server/" + QString::number(i))->LastRetrieved = SecondsAgo(1);
  TmyOutlineItem* far = Owner.Document.Outline1.Data(1500);
  far->RetrieveMode = 1;  // its own ten seconds
  far->RetrieveScale = 1;
  far->RetrieveCount = 10;
  far->LastRetrieved = SecondsAgo(5);
  Owner.Retrieval.HandleIdle();
  EXPECT_FALSE(Owner.Retrieval.Scheduler->IsQueued(far));
  // 5 + 5.2 = 10.2 seconds, just past the item's own ten.
  Home.Clock().AdvanceSeconds(5.2);
  Owner.Retrieval.HandleIdle();
  EXPECT_TRUE(Owner.Retrieval.Scheduler->IsQueued(far));
  EXPECT_EQ(Owner.Retrieval.Scheduler->QueueCount(), 1);
  EXPECT_LT(Owner.Retrieval.IdleScanPos, 10);  // the pass itself is nowhere near it
}

TEST_F(AutoRetrievalTest, AHundredThousandItemsWithAnHourEachAreRetrievedOnceAnHour) {
  Settings.TimeScale = 2;  // hours
  Settings.TimeUnit = 1;
  constexpr int Items = 100000;
  std::unordered_map<const TmyOutlineItem*, TDateTime> due;
  for (int i = 0; i < Items; ++i) {
    TmyOutlineItem* item = AddItem("http://server/" + QString::number(i));
    // Spreads the due times over the hour, about 28 items to each second, and half a second off
    // the steps. Item 1800 was retrieved 1800.5 seconds ago, falls due after 1799.5 seconds, is
    // found at step 1800 half a second late, and is found again at 5400.
    item->LastRetrieved = SecondsAgo(i % 3600 + 0.5);
    // The test keeps its own due times, so lateness is not measured by the index under test.
    due[item] = item->LastRetrieved + 1.0 / 24;
  }
  std::unordered_map<const TmyOutlineItem*, int> retrievals;
  double latest = 0;
  // Two hours in one-second steps; whatever is queued is retrieved at once.
  for (int second = 0; second < 7200; ++second) {
    Home.Clock().AdvanceSeconds(1);
    // Ten calls a second make 72000 in the two hours, fewer than the 100000 lines. The pass alone
    // could not visit every item even once, so the index has to find them.
    for (int pass = 0; pass < 10; ++pass) Owner.Retrieval.HandleIdle();
    const std::deque<TmyOutlineItem*> queued = Owner.Retrieval.Scheduler->QueuedItems();
    Owner.Retrieval.Scheduler->ClearQueue();
    for (TmyOutlineItem* item : queued) {
      latest = std::max(latest, (Home.Clock().NowValue - due[item]) * 86400);
      ++retrievals[item];
      item->LastRetrieved = Home.Clock().NowValue;
      due[item] = item->LastRetrieved + 1.0 / 24;
      // The time was written directly, so the index must be told; without this it would go on
      // working with the old due time.
      Owner.Retrieval.LastRetrievedChanged(item);
    }
  }
  ASSERT_EQ(retrievals.size(), static_cast<size_t>(Items));
  for (const auto& [item, count] : retrievals) ASSERT_EQ(count, 2);
  EXPECT_LE(latest, 1.0);
}

TEST_F(AutoRetrievalTest, TheIndexFollowsMovesFolderIntervalsDeletionAndTheSwitch) {
  Settings.TimeScale = 2;  // an hour at the top
  Settings.TimeUnit = 1;
  TmyOutlineItem* folder = AddFolder();
  folder->RetrieveMode = 1;  // a minute inside
  folder->RetrieveScale = 2;
  folder->RetrieveCount = 1;
  TmyOutlineItem* item = AddItem("http://server/a");
  TmyOutlineItem* gone = AddItem("http://server/b");
  item->LastRetrieved = gone->LastRetrieved = SecondsAgo(120);
  Owner.Retrieval.HandleIdle();
  ASSERT_NE(Owner.Retrieval.DueTimeIndex().IntervalOf(item), nullptr);
  // The global TimeScale of 2 is hours, which is Unit 3 in an item's counting.
  EXPECT_EQ(Owner.Retrieval.DueTimeIndex().IntervalOf(item)->Unit, 3);

  // The move puts the item under the folder's interval of one minute. Its last retrieval was 120
  // seconds ago, so the next idle call finds it due without any word to the index from here.
  Owner.Document.Outline1.MoveTo(LineOf(item), LineOf(folder), TMoveMode::AddChild);
  Owner.Document.Outline1.Delete(LineOf(gone));
  // The entry must be gone as soon as the line is deleted, before another idle call could use it.
  // The pointer serves just as a key here.
  EXPECT_EQ(Owner.Retrieval.DueTimeIndex().IntervalOf(gone), nullptr) << "never a dangling entry";
  Owner.Retrieval.HandleIdle();
  EXPECT_EQ(Owner.Retrieval.DueTimeIndex().IntervalOf(item)->Unit, 2);
  EXPECT_TRUE(Owner.Retrieval.Scheduler->IsQueued(item));
  Owner.Retrieval.Scheduler->ClearQueue();

  item->LastRetrieved = Home.Clock().NowValue;
  Owner.Retrieval.LastRetrievedChanged(item);
  folder->RetrieveMode = 0;
  Owner.Retrieval.IntervalsChanged();
  // Two minutes would be enough under the folder's old interval, so an entry left in the index
  // would queue the item.
  Home.Clock().AdvanceSeconds(120);
  Owner.Retrieval.HandleIdle();
  EXPECT_EQ(Owner.Retrieval.DueTimeIndex().IntervalOf(item), nullptr);
  EXPECT_FALSE(Owner.Retrieval.Scheduler->IsQueued(item));

  // The interval is back and has run out, but the switch is off. Once it is on again the item is
  // queued without a new change to its time or interval.
  folder->RetrieveMode = 1;
  Owner.Retrieval.IntervalsChanged();
  Owner.Retrieval.SetAutoRetrieval(false);
  Owner.Retrieval.HandleIdle();
  EXPECT_FALSE(Owner.Retrieval.Scheduler->IsQueued(item));
  Owner.Retrieval.SetAutoRetrieval(true);
  Owner.Retrieval.HandleIdle();
  EXPECT_TRUE(Owner.Retrieval.Scheduler->IsQueued(item));
}

// Overdue means more than three intervals since the last retrieval: one to fall due and two more
// of waiting. For ten seconds the limit is 30, so 29 is not overdue and 31 is.
TEST_F(AutoRetrievalTest, AnItemIsOverdueOnceItsIntervalRanOutTwiceOverAgain) {
  Settings.TimeScale = 1;  // minutes
  Settings.TimeUnit = 2;
  TmyOutlineItem* global = AddItem("http://server/global");
  TmyOutlineItem* own = AddItem("http://server/own");
  own->RetrieveMode = 1;
  own->RetrieveScale = 1;  // seconds
  own->RetrieveCount = 10;
  TmyOutlineItem* byHand = AddItem("http://server/by-hand");
  byHand->RetrieveMode = 0;
  TmyOutlineItem* never = AddItem("http://server/never");
  const struct {
    TmyOutlineItem* Item;
    double Ago;
    bool AutoOn, Overdue;
  } cases[] = {
      {global, 5 * 60, true, false},      // its 2 minutes ran out 3 minutes ago: late, not yet twice over
      {global, 6 * 60 + 1, true, true},   // ran out 4 minutes and a second ago
      {global, 24 * 3600, false, false},  // nothing is due while automatic retrieval is off
      {own, 29, true, false},
      {own, 31, true, true},
      {byHand, 24 * 3600, true, false},
      {never, 0, true, false},  // waiting for its first retrieval
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Item->Path.toStdString() + " " + std::to_string(c.Ago));
    // An item never retrieved has no time to count from, so it is not overdue however long it
    // waits.
    c.Item->LastRetrieved = c.Item == never ? Never : SecondsAgo(c.Ago);
    const std::optional<TInterval> overdue =
        OverdueInterval(Owner.Document.Outline1, LineOf(c.Item), c.AutoOn, Home.Clock().NowValue);
    EXPECT_EQ(overdue.has_value(), c.Overdue);
  }
  // The interval comes from the argument and the time from the item, which still has the 31
  // seconds of its last case.
  EXPECT_EQ(OverdueText(*own, {true, 1, 10}),
            "Overdue: last retrieved " + DateTimeToText(own->LastRetrieved) + ", every 10 seconds");
}

TEST_F(AutoRetrievalTest, TheStatusLineSaysOverdueUntilARetrievalEnds) {
  TScriptedServer server(TServerScript::Answer, HttpResponse("<p>page</p>"));
  Settings.TimeScale = 1;  // minutes
  Settings.TimeUnit = 1;
  TmyOutlineItem* item = AddItem(server.Url("/page.html"));
  // One whole interval has gone by, which is late at most but not overdue, so the status line
  // shows the usual text.
  item->LastRetrieved = SecondsAgo(60);
  Owner.Document.Outline1.SetSelectedItem(LineOf(item));
  Owner.Commands.DescribeSelection();
  EXPECT_EQ(Owner.Status.StatusText(), "(not retrieved)    " + item->Path);
  // 60 + 121 = 181 seconds, one past three intervals of a minute.
  Home.Clock().AdvanceSeconds(2 * 60 + 1);
  // Moving the clock does not redraw the status line; this call makes it look again at the
  // selected item.
  Owner.Commands.OverdueMayHaveChanged();
  EXPECT_EQ(Owner.Status.StatusText(),
            "Overdue: last retrieved " + DateTimeToText(item->LastRetrieved) + ", every 1 minute");
  Retrieve(item);
  EXPECT_TRUE(Owner.Status.StatusText().startsWith("Last Change: "))
      << Owner.Status.StatusText().toStdString();
}
