// The renderer end to end with Debian's chromium, headless, on pages of a server on 127.0.0.1. The tests
// share one renderer, and so one browser, as the program does.
#include "browser/renderer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QUrl>

#include "app/httpstatus.h"
#include "app/settings.h"
#include "browser_fixture.h"
#include "render_fixture.h"
#include "server_fixture.h"

namespace {

class RendererTest : public TSharedBrowserTest {
 protected:
  static void SetUpTestSuite() {
    StartSharedBrowser(
        [](TPageServer& Pages) { Pages.Page("/written", WrittenPage, "text/html", "X-Test: kept\r\n"); });
  }
  static void TearDownTestSuite() { StopSharedBrowser(); }
  // The result is empty when no answer came, so the tests assert it before they look inside. The
  // parameter WaitFor is the selector to wait for, and hides the polling function of the same name
  // in this body.
  static std::optional<TRenderResult> Render(const QByteArray& Path, const QString& WaitFor = {}) {
    return RenderAndWait(*Shared, {Site->Url(Path), WaitFor});
  }
};

TEST_F(RendererTest, StoresTheTextAScriptWritesAfterLoadWithTheServersHeaders) {
  int messages = 0;
  // Site is the context object of the connection, which lets the disconnect after the render name
  // it and remove this lambda.
  QObject::connect(Shared, &TRenderer::Progress, Site, [&messages] { ++messages; });
  const std::optional<TRenderResult> result = Render("/written");
  // The lambda holds a reference to the local counter. Left connected, it would write to a dead
  // variable during the renders of later tests.
  QObject::disconnect(Shared, &TRenderer::Progress, Site, nullptr);
  // Every message of the browser tells the batch watchdog that the render is alive.
  EXPECT_GT(messages, 10);
  ASSERT_TRUE(result);
  ASSERT_EQ(result->Outcome, TRenderOutcome::Rendered) << result->Reason.toStdString();
  EXPECT_TRUE(result->Settled);
  const QByteArray& copy = result->Response;
  const QByteArray body = BodyOf(copy);
  EXPECT_TRUE(body.startsWith("<!DOCTYPE html><html>")) << body.left(80).constData();
  EXPECT_TRUE(body.contains("written after load"));
  // The angle brackets tie the match to text that stands alone between two tags; the bare word
  // elsewhere in the page would not count.
  EXPECT_FALSE(body.contains(">loading<"));
  EXPECT_TRUE(copy.startsWith("HTTP/1.1 200 OK\r\n"));
  EXPECT_EQ(HeaderValue(copy, "X-Test"), "kept");
  EXPECT_EQ(HeaderValue(copy, "Content-Type"), "text/html; charset=UTF-8");
  // The length is counted in bytes of the body as stored, not in characters.
  EXPECT_EQ(HeaderValue(copy, "Content-Length").toLongLong(), body.size());
  EXPECT_EQ(HeaderValue(copy, "X-Pagemole-Rendered"), QByteArray::number(result->Seconds, 'f', 2));
}

TEST_F(RendererTest, AFetchedPriceIsAskedForAgainAtEveryRender) {
  // max-age would let a browser cache keep the first price for an hour.
  Site->Page("/price.json", R"({"price":"12.50"})", "application/json", "Cache-Control: max-age=3600\r\n");
  const std::optional<TRenderResult> before = Render("/price");
  // The same path now answers with another price. A render served from a cache would still show
  // 12.50 below.
  Site->Page("/price.json", R"({"price":"13.75"})", "application/json", "Cache-Control: max-age=3600\r\n");
  const std::optional<TRenderResult> after = Render("/price");
  ASSERT_TRUE(before && after);
  EXPECT_TRUE(BodyOf(before->Response).contains("price 12.50"));
  EXPECT_TRUE(BodyOf(after->Response).contains("price 13.75"));
  EXPECT_TRUE(before->Settled && after->Settled);
}

TEST_F(RendererTest, WaitsForTheSelectorOfAnElementAddedLater) {
  Site->Page("/late",
             "<!doctype html><html><body><script>setTimeout(() => {"
             " const p = document.createElement('p'); p.id = 'late'; p.textContent = 'arrived';"
             " document.body.append(p); }, 1000);</script></body></html>");
  // Without the selector the page settles long before: nothing else of it runs late.
  const std::optional<TRenderResult> waited = Render("/late", "body > p#late");
  ASSERT_TRUE(waited);
  // The script builds the element from separate strings, so this exact markup is not in its source
  // and can only come from the finished document.
  EXPECT_TRUE(BodyOf(waited->Response).contains("<p id=\"late\">arrived</p>"));
  EXPECT_TRUE(waited->Settled);
  // The timer adds the element 1000 ms after the script runs, so a shorter time would mean that
  // the selector was not waited for.
  EXPECT_GE(waited->Seconds, 1.0);
}

TEST_F(RendererTest, APageThatNeverSettlesIsStoredAsItStandsAtTheTimeLimit) {
  // A page that does not settle uses up the whole limit, so a short one keeps the test short.
  Settings.RenderWaitSeconds = 3;
  const std::optional<TRenderResult> result = Render("/unsettled");
  ASSERT_TRUE(result);
  ASSERT_EQ(result->Outcome, TRenderOutcome::Rendered);
  EXPECT_FALSE(result->Settled);
  EXPECT_GE(result->Seconds, 3.0);
  EXPECT_TRUE(BodyOf(result->Response).contains("partial"));
  // The header tells the two endings apart: a settled page has the seconds alone, this one
  // something like 3.02; not settled.
  EXPECT_TRUE(HeaderValue(result->Response, "X-Pagemole-Rendered").endsWith("; not settled"));
}

TEST_F(RendererTest, NoProcessOfTheBrowserListensOnAPort) {
  const QList<qint64> processes = LiveProcessesOfGroup(Shared->BrowserProcessId());
  // With an empty list the loop below would pass without having looked at anything.
  ASSERT_GT(processes.size(), 1);
  // A process listens when a socket it holds has its inode in this set. The set is taken once and
  // compared with every process of the browser's group.
  const QSet<QByteArray> listening = ListeningSocketInodes();
  // The look can see a port: this process's own test server listens.
  EXPECT_TRUE(SocketInodesOf(getpid()).intersects(listening));
  for (const qint64 process : processes)
    EXPECT_FALSE(SocketInodesOf(process).intersects(listening)) << process;
}

TEST_F(RendererTest, LoadsNoImagesFontsMediaOrFaviconUnlessAskedTo) {
  // One image address ends in a query, so its file extension is not the end of the URL.
  Site->Page("/media",
             "<!doctype html><html><head><link rel=\"icon\" href=\"/favicon.ico\">"
             "<link rel=\"stylesheet\" href=\"/style.css\"></head><body><p>text</p>"
             "<img src=\"/photo.png\"><img src=\"/photo.jpg?size=2\"><video src=\"/clip.mp4\"></video>"
             "</body></html>");
  // The font is named only in the stylesheet, and the paragraph uses it. Unless the stylesheet
  // loads, the check that no font was asked for proves nothing.
  Site->Page("/style.css", "@font-face { font-family: F; src: url(/font.woff2); } p { font-family: F; }",
             "text/css");
  Site->Page("/photo.png", "png", "image/png");
  ASSERT_TRUE(Render("/media"));
  EXPECT_TRUE(Site->WasRequested("/media") && Site->WasRequested("/style.css"));
  for (const char* path : {"/photo.png", "/photo.jpg", "/clip.mp4", "/font.woff2", "/favicon.ico"})
    EXPECT_FALSE(Site->WasRequested(path)) << path;
  // The renderer is not restarted here, so the setting has to count for the next render of one
  // that already exists.
  Settings.RenderLoadImages = true;
  ASSERT_TRUE(Render("/media"));
  // The loop above showed that the image had not been asked for until then, so this request
  // belongs to the second render.
  EXPECT_TRUE(Site->WasRequested("/photo.png"));
}

TEST_F(RendererTest, RendersFourPagesAtOnce) {
  Settings.RenderTabs = 4;
  Settings.RenderWaitSeconds = 10;
  // Answered only once all four pages ask at the same time.
  Site->Page("/together.json", R"({"price":"4"})", "application/json");
  // Each page passes its own query on to the fetch, so the four requests are /together.json?0 to
  // /together.json?3.
  Site->Page("/four",
             "<!doctype html><html><body><div id=\"out\">loading</div><script>"
             "fetch('/together.json' + location.search).then(r => r.json()).then(j => {"
             " document.getElementById('out').textContent = 'price ' + j.price; });</script></body></html>");
  Site->Together = "/together";
  Site->TogetherCount = 4;
  // Sized before the renders start and not resized afterwards, since the callbacks write to its
  // elements by index.
  std::vector<std::optional<TRenderResult>> results(4);
  // The index is captured by value. By reference, every callback would see the loop's variable
  // after it had moved on or gone.
  for (int i = 0; i < 4; ++i)
    ASSERT_NE(Shared->Render({Site->Url("/four?" + QByteArray::number(i)), {}},
                             [&results, i](const TRenderResult& Done) { results[i] = Done; }),
              0u);
  // All four tabs are taken, so a fifth render is turned away at once with the number 0, which no
  // accepted render gets.
  EXPECT_EQ(Shared->Render({Site->Url("/four?5"), {}}, [](const TRenderResult&) {}), 0u);
  // The wait is longer than the 10 s a page may take, so a page that hits its limit shows up as
  // not settled and not as a missing result.
  ASSERT_TRUE(WaitFor(
      [&] { return std::all_of(results.begin(), results.end(), [](auto& r) { return r.has_value(); }); },
      20000));
  // The site is shared with the other tests, whose requests must not be held back to wait for
  // company.
  Site->Together.clear();
  EXPECT_EQ(Site->MostTogether, 4);
  for (const std::optional<TRenderResult>& result : results) {
    EXPECT_TRUE(result->Settled);
    EXPECT_TRUE(BodyOf(result->Response).contains("price 4"));
  }
}

TEST_F(RendererTest, AStoppedRenderClosesItsTabAtOnceAndIsNeverTold) {
  bool told = false;
  const quint64 render =
      Shared->Render({Site->Url("/unsettled"), {}}, [&told](const TRenderResult&) { told = true; });
  // Stopping only makes sense once the page is really loading, and its hanging request shows that.
  ASSERT_TRUE(WaitFor([] { return Site->OpenHung == 1; }));
  Shared->Stop(render);
  // The browser drops the tab's request that was still waiting.
  EXPECT_TRUE(WaitFor([] { return Site->OpenHung == 0; }, 5000));
  // The callback refers to a local variable, so a caller may let such a variable go after Stop
  // only because nothing is told any more.
  EXPECT_FALSE(told);
}

TEST_F(RendererTest, ABrowserKilledInTheMiddleEndsTheRenderAndTheNextStartsANewOne) {
  std::optional<TRenderResult> killed;
  Shared->Render({Site->Url("/unsettled"), {}}, [&killed](const TRenderResult& Done) { killed = Done; });
  ASSERT_TRUE(WaitFor([] { return Site->OpenHung > 0; }));
  // Read before the kill, because the next render starts another browser and BrowserProcessId then
  // gives that one's number.
  const qint64 browser = Shared->BrowserProcessId();
  // SIGKILL cannot be caught, so the browser has no chance to close its child processes or its
  // pipe in good order.
  kill(pid_t(browser), SIGKILL);
  ASSERT_TRUE(WaitFor([&] { return killed.has_value(); }));
  EXPECT_EQ(killed->Outcome, TRenderOutcome::BrowserStopped);
  EXPECT_EQ(killed->Reason, "it was ended by signal 9");
  // The whole process group has to go, not just the process that was killed.
  EXPECT_TRUE(WaitFor([&] { return LiveProcessesOfGroup(browser).isEmpty(); }, 5000));
  const std::optional<TRenderResult> next = Render("/written");
  ASSERT_TRUE(next);
  EXPECT_EQ(next->Outcome, TRenderOutcome::Rendered);
  EXPECT_NE(Shared->BrowserProcessId(), browser);
}

// The endless loop holds the page's main thread, so the document can't be read out either. That
// sets this outcome apart from a page that merely does not settle, which is stored as it stands.
TEST_F(RendererTest, APageWhoseScriptsNeverStopEndsWithinTheLimitAndTheBrowserGoesOn) {
  Settings.RenderWaitSeconds = 3;
  Site->Page("/busy",
             "<!doctype html><html><body><p>before</p><script>while (true) {}</script></body></html>");
  const qint64 browser = Shared->BrowserProcessId();
  const std::optional<TRenderResult> result = Render("/busy");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->Outcome, TRenderOutcome::ScriptsBusy);
  // The result carries the limit that applied, 3 here, and so does not depend on the setting at
  // the time it is read.
  EXPECT_EQ(result->WaitSeconds, 3);
  // Back to the default, taken from fresh settings, so the next page is not held to 3 s.
  Settings.RenderWaitSeconds = TSettings().RenderWaitSeconds;
  const std::optional<TRenderResult> next = Render("/written");
  ASSERT_TRUE(next);
  EXPECT_EQ(next->Outcome, TRenderOutcome::Rendered);
  EXPECT_EQ(Shared->BrowserProcessId(), browser);
}

TEST_F(RendererTest, APageWhoseRendererProcessDiesEndsTheRenderAndTheBrowserGoesOn) {
  // A new tab takes the renderer process the browser keeps in reserve, and starts the next reserve: the
  // page's process is one that ran before.
  const qint64 browser = Shared->BrowserProcessId();
  // Picks the page renderers by their command line. Those marked --top-chrome-webui are left out,
  // so the kills below do not reach them.
  const auto pageRenderers = [browser] {
    QList<qint64> renderers;
    for (const qint64 process : LiveProcessesOfGroup(browser)) {
      const QByteArray command = ReadFileBytes(QString("/proc/%1/cmdline").arg(process));
      if (command.contains("--type=renderer") && !command.contains("--top-chrome-webui"))
        renderers << process;
    }
    return renderers;
  };
  // Must be listed before the render starts: the page's process is then in the list, and the
  // reserve started in its place is not.
  const QList<qint64> before = pageRenderers();
  std::optional<TRenderResult> crashed;
  Shared->Render({Site->Url("/unsettled"), {}}, [&crashed](const TRenderResult& Done) { crashed = Done; });
  ASSERT_TRUE(WaitFor([] { return Site->OpenHung > 0; }));
  for (const qint64 process : before) kill(pid_t(process), SIGKILL);
  ASSERT_TRUE(WaitFor([&] { return crashed.has_value(); }));
  EXPECT_EQ(crashed->Outcome, TRenderOutcome::BrowserStopped);
  // The outcome is the same as for a whole browser that stopped; the reason is what tells a
  // crashed page from it.
  EXPECT_EQ(crashed->Reason, "the page crashed its renderer process");
  const std::optional<TRenderResult> next = Render("/written");
  ASSERT_TRUE(next);
  EXPECT_EQ(next->Outcome, TRenderOutcome::Rendered);
  EXPECT_EQ(Shared->BrowserProcessId(), browser);
}

TEST_F(RendererTest, ANavigationErrorIsTheBrowsersOwnText) {
  // Nothing listens on the port, so the connection is refused at once and no time limit comes into
  // play.
  const std::optional<TRenderResult> result =
      RenderAndWait(*Shared, {QString("http://127.0.0.1:%1/").arg(ClosedPort()), {}});
  ASSERT_TRUE(result);
  EXPECT_EQ(result->Outcome, TRenderOutcome::NavigationFailed);
  EXPECT_EQ(result->Reason, "net::ERR_CONNECTION_REFUSED");
}

TEST_F(RendererTest, APageLargerThanMaxPageSizeIsRefusedAndTheBrowserStays) {
  Settings.MaxPageSize = 50000;
  const qint64 browser = Shared->BrowserProcessId();
  // Past MaxPageSize; and past what the pipe takes at all, skipped unread.
  for (const char* size : {"60000", "10000000"}) {
    SCOPED_TRACE(size);
    // The source is far below the limit and the script makes the text large, so what counts is the
    // size of the rendered document and not of the download.
    Site->Page("/big",
               QByteArray("<!doctype html><html><body><script>document.body.textContent = 'x'.repeat(") +
                   size + ");</script></body></html>");
    const std::optional<TRenderResult> result = Render("/big");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->Outcome, TRenderOutcome::TooLarge);
    EXPECT_EQ(Shared->BrowserProcessId(), browser);
  }
}

TEST_F(RendererTest, AnIdleBrowserIsStoppedAndTheNextRenderStartsItAgain) {
  Settings.RenderIdleSeconds = 10;
  ASSERT_TRUE(Render("/written"));
  // Kept for the look at the process group below, after the browser it belongs to has stopped.
  const qint64 browser = Shared->BrowserProcessId();
  ASSERT_TRUE(Shared->BrowserRunning());
  // The idle time is measured on the test's clock. Moving it by exactly RenderIdleSeconds is
  // enough, and no real ten seconds pass.
  Home->Clock().AdvanceSeconds(10);
  ASSERT_TRUE(WaitFor([] { return !Shared->BrowserRunning(); }, 5000));
  EXPECT_TRUE(WaitFor([&] { return LiveProcessesOfGroup(browser).isEmpty(); }, 5000));
  const std::optional<TRenderResult> next = Render("/written");
  ASSERT_TRUE(next);
  EXPECT_EQ(next->Outcome, TRenderOutcome::Rendered);
}

TEST_F(RendererTest, PagesGoThroughTheProxyOfTheProgramsOwnRetrievals) {
  // The proxy is the test's server, which is asked for the whole address; the name is never looked up.
  Settings.hostHTTP = "127.0.0.1";
  // The cast keeps the port's 16 bits: 40000 becomes -25536, which is 40000 again when read as
  // unsigned.
  Settings.portHTTP = qint16(QUrl(Site->Url("/")).port());
  Site->Page("http://watched.example/page", "<p>through the proxy</p>");
  // The profile folder follows CacheDir, so changing it gives the second browser a profile apart
  // from the shared one.
  const QString cacheDir = CacheDir;
  CacheDir = Home->Path("proxied/pm_cache");
  TRenderer proxied;
  const std::optional<TRenderResult> result = RenderAndWait(proxied, {"http://watched.example/page", {}});
  // Put back before the assertions, because a failed ASSERT returns from the test and would leave
  // the later ones with the wrong folder.
  CacheDir = cacheDir;
  ASSERT_TRUE(result);
  EXPECT_EQ(result->Outcome, TRenderOutcome::Rendered) << result->Reason.toStdString();
  EXPECT_TRUE(BodyOf(result->Response).contains("through the proxy"));
  EXPECT_TRUE(Site->WasRequested("http://watched.example/page"));
}

TEST_F(RendererTest, ARendererDestroyedLeavesNoBrowserProcess) {
  // A profile of its own: a second browser on the shared one would hand its work to the first.
  const QString cacheDir = CacheDir;
  CacheDir = Home->Path("second/pm_cache");
  // On the heap, so that the test chooses the moment of destruction and can look at the processes
  // afterwards.
  auto renderer = std::make_unique<TRenderer>();
  const std::optional<TRenderResult> result = RenderAndWait(*renderer, {Site->Url("/written"), {}});
  CacheDir = cacheDir;
  ASSERT_TRUE(result);
  EXPECT_EQ(result->Outcome, TRenderOutcome::Rendered);
  // Has to be read while the renderer lives; after the reset there is nobody left to ask.
  const qint64 browser = renderer->BrowserProcessId();
  // Shows that the group had processes at all, without which finding it empty later would mean
  // nothing.
  ASSERT_GT(LiveProcessesOfGroup(browser).size(), 1);
  renderer.reset();
  EXPECT_TRUE(WaitFor([&] { return LiveProcessesOfGroup(browser).isEmpty(); }, 2000));
}

}  // namespace
