// Rendered retrievals through the scheduler, with Debian's chromium on pages of a server on 127.0.0.1.
// The tests share one renderer, and so one browser, on a home of their own; each has its own owner and
// scheduler.
#include <gtest/gtest.h>
#include <signal.h>

#include "app/outcome.h"
#include "app/settings.h"
#include "browser/renderer.h"
#include "cache/cacheindex.h"
#include "render_fixture.h"
#include "retrieval_fixture.h"
#include "views/iteminfo.h"

namespace {

// Asks for the next price every 100 ms and never settles: a request that is never answered stays in
// flight, however late a loaded machine runs the timer.
const QByteArray StreamPage =
    "<!doctype html><html><body><script>fetch('/hang-stream');"
    "setInterval(() => fetch('/stream.json?' + Date.now()), 100);</script></body></html>";

// Runs retrievals from the scheduler through a real browser and back into the outline. The browser
// and the page server Site last for the whole suite, while the scheduler and the outline belong to
// one test.
class RenderedRetrievalTest : public TSharedBrowserTest {
 protected:
  static void SetUpTestSuite() {
    StartSharedBrowser([](TPageServer& Pages) {
      Pages.Page("/written", WrittenPage);
      Pages.Page("/stream", StreamPage);
      Pages.Page("/stream.json", "{}", "application/json");
      // The endless loop keeps the page's script thread busy, so nothing can be read from the
      // page.
      Pages.Page("/busy", "<!doctype html><html><body><script>while (true) {}</script></body></html>");
      Pages.Page("/late",
                 "<!doctype html><html><body><script>setTimeout(() => {"
                 " const p = document.createElement('p'); p.id = 'late'; p.textContent = 'arrived';"
                 " document.body.append(p); }, 1000);</script></body></html>");
    });
  }
  static void TearDownTestSuite() { StopSharedBrowser(); }
  void SetUp() override {
    TSharedBrowserTest::SetUp();
    // A skip in the base class only leaves the base's SetUp, so without this check the rest would
    // run with no browser.
    if (IsSkipped()) return;
    // These globals outlive a test, so they are set afresh for each one. The watchdog test, for
    // instance, leaves CommandLine filled and BatchStarted true.
    Settings.MaxRetrievalLevel = 10;
    Settings.RenderIdleSeconds = 3600;
    Settings.RenderPages = 1;
    CommandLine.clear();
    BatchStarted = false;
    Home->Dialogs().Shown.clear();
    // Hands the shared renderer to this test's own scheduler, so slots and queue start empty
    // although the browser has been used before.
    Owner.Retrieval.Scheduler = std::make_unique<TmyScheduler>(&Owner.Status, Shared);
  }
  // The scheduler goes first, while the owner's items and the shared renderer still exist.
  void TearDown() override { Owner.Retrieval.DestroyScheduler(); }

  TmyOutlineItem* AddItem(const QByteArray& Path, qint32 Render = AsGlobalSetting) {
    auto item = std::make_unique<TmyKestrineItem>(&Owner.Status);
    item->Path = Site->Url(Path);
    // The id has to be drawn before the rules are stored, since they are filed under it.
    DrawCacheID(item.get());
    TCompareRules rules;
    rules.Render = Render;
    Cache->Rules.Set(item->CacheID, rules);
    // The pointer is taken before the outline becomes the owner. The title is read through it too,
    // because item is moved away in that same call.
    TmyOutlineItem* placed = item.get();
    Owner.Document.Outline1.Add(0, placed->Title, std::move(item));
    return placed;
  }
  static void Retrieve(TmyOutlineItem* Item) {
    RetrieveItem(Item);
    // A failed ASSERT leaves only this helper, and the test goes on after the call. The long limit
    // allows for the browser's start and the page's load.
    ASSERT_TRUE(WaitFor([Item] { return !Item->Retrieving; }, 30000));
  }
  TmyScheduler& Scheduler() { return *Owner.Retrieval.Scheduler; }

  TRecordingOwner Owner;
};

TEST_F(RenderedRetrievalTest, ThePageTheScriptsBuildIsStoredAndItsChangeFoundOnlyWhenRendered) {
  // Pages is the global setting and Own the item's. The item's wins where it has one: 0 with 1
  // renders, 1 with 0 does not, and AsGlobalSetting follows the global value.
  const struct {
    qint32 Pages, Own, Mode;
    bool Renders;
  } cases[] = {
      {1, AsGlobalSetting, CompareBytes, true},
      {0, 1, CompareText, true},
      {1, 0, CompareText, false},
      {0, AsGlobalSetting, CompareBytes, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "pages " << c.Pages << ", own " << c.Own << ", mode " << c.Mode);
    Settings.RenderPages = c.Pages;
    Settings.CompareMode = c.Mode;
    TmyOutlineItem* written = AddItem("/written", c.Own);
    Retrieve(written);
    EXPECT_EQ(written->Outcome(), TRetrievalOutcome::NoFailure) << RetrievalOutcome(written).toStdString();
    // The page is served with "loading" in it, and its script puts the other text in place. Which
    // of the two was stored shows whether the script ran.
    EXPECT_EQ(written->Data.contains(">written after load<"), c.Renders);
    EXPECT_EQ(written->Data.contains(">loading<"), !c.Renders);

    Site->Page("/price.json", R"({"price":"12.50"})", "application/json");
    TmyOutlineItem* price = AddItem("/price", c.Own);
    Retrieve(price);
    // Only the JSON that the script fetches changes, not the page itself. A plain retrieval
    // therefore gets the same page twice and finds no change.
    Site->Page("/price.json", R"({"price":"13.75"})", "application/json");
    Retrieve(price);
    EXPECT_EQ(price->Changed, c.Renders) << price->CompareNote.toStdString();
    EXPECT_EQ(price->Data.contains("price 13.75"), c.Renders);
    EXPECT_EQ(price->Data.contains(">loading<"), !c.Renders);
  }
}

TEST_F(RenderedRetrievalTest, TheItemsWaitForSelectorHoldsTheCopyUntilItMatches) {
  TmyOutlineItem* item = AddItem("/late");
  // The rules are read first and then stored again, so that setting the selector leaves the item's
  // other rules alone.
  TCompareRules rules = Cache->Rules.Get(item->CacheID);
  rules.WaitFor = "body > p#late";
  Cache->Rules.Set(item->CacheID, rules);
  Retrieve(item);
  EXPECT_TRUE(item->Data.contains("<p id=\"late\">arrived</p>"));
  EXPECT_TRUE(RenderedNote(item->Data).isEmpty());
}

TEST_F(RenderedRetrievalTest, AStopClosesTheTabAtOnceAndStoresNothing) {
  TmyOutlineItem* item = AddItem("/unsettled");
  Owner.Retrieval.Retrieve(1);
  // The hanging request proves that the page is open in its tab, so the stop comes in the middle
  // of a render.
  ASSERT_TRUE(WaitFor([] { return Site->OpenHung == 1; }));
  EXPECT_EQ(Scheduler().SlotsInUse(), 1);
  Owner.Retrieval.StopRetrieving(1);
  // Nothing is waited for here: the item, the slot and the room in the renderer must be free as
  // soon as StopRetrieving returns.
  EXPECT_FALSE(item->Retrieving);
  EXPECT_EQ(item->Outcome(), TRetrievalOutcome::Stopped);
  EXPECT_TRUE(item->Data.isEmpty());
  EXPECT_EQ(Scheduler().SlotsInUse(), 0);
  EXPECT_TRUE(Shared->HasRoom());
  // The browser drops the tab's request that was still waiting.
  EXPECT_TRUE(WaitFor([] { return Site->OpenHung == 0; }, 5000));
}

TEST_F(RenderedRetrievalTest, FullTabsLetThePagesBehindGoFirstAndStopAllEndsEveryRender) {
  Settings.RenderTabs = 2;
  std::vector<TmyOutlineItem*> rendered;
  for (int i = 0; i < 3; ++i) rendered.push_back(AddItem("/unsettled"));
  TmyOutlineItem* plain = AddItem("/written", 0);
  Owner.Retrieval.RetrieveAll();
  // Two hanging pages fill both tabs. The third rendered page must not block the queue, so the
  // plain one behind it gets through and finishes.
  ASSERT_TRUE(WaitFor([&] { return Site->OpenHung == 2 && !plain->Data.isEmpty() && !plain->Retrieving; }));
  EXPECT_TRUE(plain->Data.contains(">loading<"));
  EXPECT_TRUE(rendered[0]->Retrieving && rendered[1]->Retrieving);
  EXPECT_TRUE(Scheduler().IsQueued(rendered[2]));
  // Up to ten retrievals may run, so the tabs are the limit here. The page waiting for a tab holds
  // no slot.
  EXPECT_EQ(Scheduler().SlotsInUse(), 2);
  EXPECT_EQ(Owner.Status.GetFormRetrievalLevel(), 2);
  Owner.Retrieval.StopAll();
  for (const TmyOutlineItem* item : rendered) {
    EXPECT_FALSE(item->Retrieving);
    EXPECT_TRUE(item->Data.isEmpty());
  }
  // The first page had begun, so it ends as stopped. The third was still in the queue, which
  // StopAll empties as well.
  EXPECT_EQ(rendered[0]->Outcome(), TRetrievalOutcome::Stopped);
  EXPECT_EQ(Scheduler().QueueCount(), 0);
  EXPECT_EQ(Scheduler().SlotsInUse(), 0);
  EXPECT_TRUE(WaitFor([] { return Site->OpenHung == 0; }, 5000));
}

TEST_F(RenderedRetrievalTest, WhileTheLogInWindowIsOpenRenderedPagesWaitAndThePlainOnesGo) {
  ASSERT_TRUE(Shared->LogIn({}, TRenderWindow::Headless));
  // Both items have the same address and differ only in the rule on rendering, so the open window
  // alone makes the first one wait.
  TmyOutlineItem* rendered = AddItem("/written");
  TmyOutlineItem* plain = AddItem("/written", 0);
  Owner.Retrieval.RetrieveAll();
  ASSERT_TRUE(WaitFor([&] { return !plain->Data.isEmpty() && !plain->Retrieving; }));
  EXPECT_TRUE(Scheduler().IsQueued(rendered));
  EXPECT_FALSE(rendered->Retrieving);
  ASSERT_TRUE(CloseLogInWindow(*Shared));
  // Nobody asks again: once the window is closed, the queued page has to start by itself.
  ASSERT_TRUE(WaitFor([&] { return !rendered->Data.isEmpty() && !rendered->Retrieving; }, 20000));
  EXPECT_EQ(rendered->Outcome(), TRetrievalOutcome::NoFailure);
  EXPECT_TRUE(rendered->Data.contains(">written after load<"));
}

TEST_F(RenderedRetrievalTest, ABrowserKilledInARenderEndsItWithItsOutcomeAndTheNextRetrievalWorks) {
  TmyOutlineItem* item = AddItem("/unsettled");
  RetrieveItem(item);
  ASSERT_TRUE(WaitFor([] { return Site->OpenHung > 0; }));
  // SIGKILL is signal 9, the number in the text below. The process cannot catch it, so the
  // renderer has to notice the loss from outside.
  kill(pid_t(Shared->BrowserProcessId()), SIGKILL);
  ASSERT_TRUE(WaitFor([item] { return !item->Retrieving; }));
  EXPECT_EQ(item->ResultCode, -105);
  const QString text = "The browser that renders pages stopped: it was ended by signal 9.";
  EXPECT_EQ(RetrievalOutcome(item), text);
  ASSERT_FALSE(Owner.Captions.isEmpty());
  EXPECT_TRUE(Owner.Captions.last().contains(text)) << Owner.Captions.last().toStdString();
  EXPECT_EQ(Scheduler().SlotsInUse(), 0);
  TmyOutlineItem* next = AddItem("/written");
  // The old process is gone, so this render needs a new browser, which the tests after this one
  // also depend on.
  Retrieve(next);
  EXPECT_EQ(next->Outcome(), TRetrievalOutcome::NoFailure);
  EXPECT_TRUE(next->Data.contains(">written after load<"));
}

TEST_F(RenderedRetrievalTest, APageWhoseScriptsNeverStopEndsWithItsOutcomeWithinTheLimit) {
  // The 2 comes back in the outcome's text, and as the page could not be read, nothing is stored.
  Settings.RenderWaitSeconds = 2;
  TmyOutlineItem* item = AddItem("/busy");
  Retrieve(item);
  EXPECT_EQ(item->ResultCode, -107);
  EXPECT_EQ(RetrievalOutcome(item), "The page's scripts did not let its text be read within 2 s.");
  EXPECT_TRUE(item->Data.isEmpty());
}

TEST_F(RenderedRetrievalTest, TheBatchWatchdogCountsTheBrowsersMessagesAsProgress) {
  Settings.BatchIdleSeconds = 300;
  Settings.RenderWaitSeconds = 60;
  TmyOutlineItem* item = AddItem("/stream");
  CommandLine = QStringList{"updateall"};
  Owner.Retrieval.RetrieveAll();
  BatchStarted = true;
  ASSERT_TRUE(WaitFor([] { return Site->WasRequested("/stream.json"); }));
  // This stops one second short of the 300 allowed. With the 2 seconds added later, 301 have
  // passed since the start, so the batch would be closed as stalled if the requests in between did
  // not count as progress.
  Home->Clock().AdvanceSeconds(299);
  // The page's requests go on, and the browser tells of each: the render is alive.
  const qsizetype seen = Site->Requested.size();
  // Waits for two more requests because the first may already have been under way when the clock
  // moved.
  ASSERT_TRUE(WaitFor([seen] { return Site->Requested.size() >= seen + 2; }));
  Home->Clock().AdvanceSeconds(2);
  // The condition never holds, so this only lets events run for 200 ms, time in which a watchdog
  // that had run out would close the program.
  WaitFor([] { return false; }, 200);
  EXPECT_EQ(Owner.ReallyCloses, 0);
  EXPECT_TRUE(item->Retrieving);
  // The only item has ended, so the batch is over: the program closes once, and not with the exit
  // code of a stalled batch.
  item->StopRetrieving();
  EXPECT_TRUE(WaitFor([&] { return Owner.ReallyCloses == 1; }));
  EXPECT_NE(ExitCode(), TExitCode::BatchStalled);
}

// Without a browser to start, a render fails at once with the name that was looked for.
TEST_F(RetrievalTest, ARenderWithoutABrowserSaysWhichWasLookedFor) {
  Settings.RenderPages = 1;
  // Names a file that does not exist in the test's home. The item's address does not matter, since
  // the retrieval fails before a page is asked for.
  Settings.BrowserPath = Home.Path("no/chromium");
  TmyOutlineItem* item = AddItem("http://127.0.0.1:1/");
  Retrieve(item);
  EXPECT_EQ(item->ResultCode, -104);
  EXPECT_EQ(RetrievalOutcome(item),
            "No browser was found to render the page with: " + Home.Path("no/chromium") + ".");
  // A render that could not start has to give back its slot and its place in the form's level like
  // any other.
  EXPECT_EQ(Owner.Retrieval.Scheduler->SlotsInUse(), 0);
  EXPECT_EQ(Owner.Status.GetFormRetrievalLevel(), 0);
}

}  // namespace
