/*
 * Tests the way from an outline item to a browser tab and back. The first tests take the text
 * formats alone: the request for an address, the reply that describes a page, and the JSON and
 * HTML escapes behind them. The fixture then runs TBrowserLink against a scripted server, which it
 * reaches through the global Settings.DebugPort, and reads the outcome from the status caption,
 * the dialogs, the item's LastSeen and the requests the server received. The last tests drive
 * TDdeClient directly, where no endpoint answers and the browser program has to be started
 * instead.
 */
#include "browser/browserlink.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTimer>
#include <algorithm>

#include "app/settings.h"
#include "browser/devtools.h"
#include "browser_fixture.h"
#include "model/kestitem.h"
#include "outline_fixture.h"
#include "server_fixture.h"

namespace {

// A request holds at most 255 characters. The long path has 17 + 233 = 250, so just five of the
// window arguments still fit, ",,0xF". With seven more characters the path itself is cut after the
// fifth, and the arguments are gone altogether.
TEST(OpenUrlRequest, AddsTheWindowArgumentsAndCutsAtAShortString) {
  const QString longPath = "http://127.0.0.1/" + QString(233, 'p');  // 250 characters
  const struct {
    QString Path, Request, Address;
  } cases[] = {
      {"http://a/x?b=1&c=2", "http://a/x?b=1&c=2,,0xFFFFFFFF,1", "http://a/x?b=1&c=2"},
      {"", ",,0xFFFFFFFF,1", ""},
      {longPath, longPath + ",,0xF", longPath},
      {longPath + "qrstuvw", longPath + "qrstu", longPath + "qrstu"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OpenUrlRequest(c.Path), c.Request);
    // The way back has to find the address even where the window arguments were cut short or
    // dropped.
    EXPECT_EQ(AddressOfRequest(OpenUrlRequest(c.Path)), c.Address);
  }
}

TEST(SplitWindowInfo, TakesTheReplyApartAtItsFirstComma) {
  const struct {
    QString Reply;
    bool Split;
    QString Address, Title;
  } cases[] = {
      {R"("http://a/","Netscape - [The News]")", true, "http://a/", "The News"},
      {R"("http://a/","Plain title")", true, "http://a/", "Plain title"},
      {R"("http://a/","Say "hi", then go")", true, "http://a/", R"(Say "hi", then go)"},
      {R"("http://a/x,y","T")", true, "http://a/", R"(","T)"},  // the first comma parts them
      {R"("http://a/" "T")", false, "", ""},
      {",", true, "", ""},
      {R"("a","Netscape - [")", true, "a", ""},
      {"", false, "", ""},
      {R"("http://a/",")" + QString(10000, 't') + '"', true, "http://a/", QString(252, 't')},
  };
  for (const auto& c : cases) {
    const std::optional<TGrabbedPage> page = SplitWindowInfo(c.Reply);
    ASSERT_EQ(page.has_value(), c.Split) << c.Reply.left(40).toStdString();
    if (!page) continue;
    EXPECT_EQ(page->Address, c.Address) << c.Reply.left(40).toStdString();
    EXPECT_EQ(page->Title, c.Title) << c.Reply.left(40).toStdString();
  }
}

// Entries of another type are passed over, and of the pages the first one counts. The list has to
// be a JSON array: a single object is no page, even with the right type.
TEST(DevToolsReplies, TakeTheFirstPageAndDecodeItsTitle) {
  const QByteArray list =
      R"([{"type":"browser_ui","url":"chrome://omnibox/","title":"Omnibox"},)"
      R"({"type":"page","url":"http://127.0.0.1/a,b","title":"Say &quot;hi&quot; &amp; &#39;bye&#39;"},)"
      R"({"type":"page","url":"http://127.0.0.1/older","title":"Older"}])";
  // Quotes inside the title are not escaped again, which is why SplitWindowInfo may take off the
  // outer ones only.
  EXPECT_EQ(WindowInfoReply(list), QByteArray(R"("http://127.0.0.1/a,b","Say "hi" & 'bye'")"));
  for (const QByteArray& noPage :
       {QByteArray("[]"), QByteArray("garbage"), QByteArray(R"({"type":"page","url":"u"})"),
        QByteArray(R"([{"type":"service_worker","url":"u"},42,"page"])")})
    EXPECT_FALSE(WindowInfoReply(noPage).has_value()) << noPage.constData();

  // The id must be a string, so the number 7 is refused like an empty or unreadable reply. "0x0"
  // is the answer that stands for a failure.
  EXPECT_EQ(OpenUrlReply(R"({"id":"75AE659A","type":"page"})"), "75AE659A");
  for (const QByteArray& refused : {QByteArray(""), QByteArray("<html>"), QByteArray(R"({"id":7})")})
    EXPECT_EQ(OpenUrlReply(refused), "0x0") << refused.constData();
}

// One pass only, so the & that comes out of &amp; never starts a new entity. Unknown names stay as
// they are, and so do numbers that are no character: zero, the surrogate D800, and 99999999, which
// lies beyond the last code point 10FFFF.
TEST(DecodeHtmlEntities, DecodesWhatTheEndpointEscapesAndKeepsTheRest) {
  const struct {
    QString Text, Decoded;
  } cases[] = {
      {"&lt;b&gt; &quot;x&quot; &#39;y&apos;", "<b> \"x\" 'y'"},
      {"&amp;lt;", "&lt;"},  // decoded once only
      {"&#x41;&#66;&#x1F600;", "AB\U0001F600"},
      {"AT&T; R&D &unknown; &#0; &#xD800; &#99999999;", "AT&T; R&D &unknown; &#0; &#xD800; &#99999999;"},
      {"trailing &", "trailing &"},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeHtmlEntities(c.Text), c.Decoded) << c.Text.toStdString();
}

// The checks whether the endpoint answers open connections of their own, which send nothing.
bool Asked(const TScriptedServer& Endpoint, const QByteArray& RequestLine) {
  // Compares beginnings only. A caller that ends its text in "\r\n" pins the whole request line,
  // while a bare "PUT" matches any request with that method.
  return std::any_of(Endpoint.Requests.begin(), Endpoint.Requests.end(),
                     [&](const QByteArray& Request) { return Request.startsWith(RequestLine); });
}

// The link against an endpoint of our own on 127.0.0.1, scripted as each test needs.
class BrowserLinkTest : public testing::Test {
 protected:
  // Without a browser path no program can be started by accident; tests that want one set it
  // themselves. LastChanged gets a fixed value so that a test can see LastSeen take it over.
  void SetUp() override {
    Settings.BrowserPath.clear();
    BuildOutline(Owner, {"First:1", "Second:1"});
    Page()->Path = "http://127.0.0.1/page?a=1&b=2#top";
    Page()->LastChanged = 45000.25;
  }
  // Looks the line up by its title at each call, so it still finds the item after others were
  // inserted.
  TmyOutlineItem* Page() { return Owner.Document.Outline1.Data(LineOf(Owner, "First")); }
  // Settings keeps only the port number, so the server has to live as long as the test sends to
  // it.
  void UseEndpoint(TScriptedServer& Server) {
    AnswerAsBrowser(Server);
    Settings.DebugPort = Server.Port();
  }
  // The callback runs only when a page was found; otherwise the outline is not touched.
  void Grab() {
    Link.GetFromBrowser(Owner.Status, [&](const TGrabbedPage& Page) {
      Owner.Commands.AddGrabbedItem(Page.Title, Page.Address);
    });
  }

  // Members are built in this order and destroyed in reverse, so Home is there for the whole life
  // of Owner and Link.
  TTestHome Home;
  TCommandsOwner Owner;
  TBrowserLink Link;
};

// The red frame is gone once LastSeen equals LastChanged, and the outline has to be painted again
// to show it.
TEST_F(BrowserLinkTest, LoadOpensATabAtTheEncodedAddressAndTakesTheRedFrameAway) {
  TScriptedServer endpoint(TServerScript::Answer, HttpResponse(R"({"id":"TAB1","type":"page"})"));
  UseEndpoint(endpoint);
  const int repaints = Owner.OutlineRepaints;
  Link.SendItemToBrowser(Page());
  EXPECT_EQ(Owner.Status.Caption(), " Sent to browser: First");
  EXPECT_EQ(Page()->LastSeen, Page()->LastChanged);
  EXPECT_GT(Owner.OutlineRepaints, repaints);
  EXPECT_TRUE(Home.Dialogs().Shown.empty());
  EXPECT_FALSE(Link.DdeClientItem.Busy());
  // The address is encoded as a whole, ":" as %3A and "#" as %23. Otherwise its own "?", "&" and
  // "#" would mix with those of the request around it.
  EXPECT_TRUE(
      Asked(endpoint, "PUT /json/new?http%3A%2F%2F127.0.0.1%2Fpage%3Fa%3D1%26b%3D2%23top HTTP/1.1\r\n"));
}

TEST_F(BrowserLinkTest, ARefusalGarbageOrSilenceCountsAsFailedAndKeepsTheFrame) {
  const struct {
    const char* Name;
    TServerScript Script;
    QByteArray Response;
  } cases[] = {
      {"refused", TServerScript::Answer, "HTTP/1.1 405 Method Not Allowed\r\n\r\nUse PUT"},
      {"garbage", TServerScript::Answer, "SSH-2.0-OpenSSH_9.2\r\n"},
      {"no id", TServerScript::Answer, HttpResponse("[1,2,3]")},
      {"silent", TServerScript::NeverAnswer, {}},  // runs into the time-out
      {"closes", TServerScript::CloseUnanswered, {}},
  };
  for (const auto& c : cases) {
    TScriptedServer endpoint(c.Script, c.Response);
    // The endpoint still has to pass as a browser here, even with the silent script: the caption
    // expected below belongs to a failed exchange, while a failed connection would bring up a
    // dialog.
    UseEndpoint(endpoint);
    // Starts each round afresh, so a mark set in one case cannot carry over into the next.
    Page()->LastSeen = Never;
    Link.SendItemToBrowser(Page());
    EXPECT_EQ(Owner.Status.Caption(), " Error sending this to browser: First") << c.Name;
    EXPECT_EQ(Page()->LastSeen, Never) << c.Name;
    EXPECT_TRUE(Home.Dialogs().Shown.empty()) << c.Name;
    EXPECT_FALSE(Link.DdeClientItem.Busy()) << c.Name;
  }
}

TEST_F(BrowserLinkTest, WhileAnExchangeRunsBothCommandsAreRefused) {
  TScriptedServer endpoint(TServerScript::NeverAnswer);
  UseEndpoint(endpoint);
  // SendItemToBrowser returns only when its exchange is over, but events are still handled while
  // it waits. The timer therefore fires in the middle of it, and both commands enter the same link
  // a second time.
  QTimer::singleShot(100, [&] {
    EXPECT_TRUE(Link.DdeClientItem.Busy());
    Link.SendItemToBrowser(Page());
    Grab();
  });
  Link.SendItemToBrowser(Page());
  const QString busy = "Busy talking to the browser now. Please wait a few seconds and try again.";
  // One dialog for each refused command. The refusals leave the running exchange alone, which
  // later ends in its own time-out and caption.
  EXPECT_EQ(Home.Dialogs().Texts(), QStringList({busy, busy}));
  EXPECT_EQ(Owner.Status.Caption(), " Error sending this to browser: First");
  EXPECT_FALSE(Link.DdeClientItem.Busy());
}

// With no item there is no title for the status line to name, so a failure is told in a dialog and
// the caption goes back to " Ready".
TEST_F(BrowserLinkTest, AnAddressOfNoItemOpensInATabAndOnlyAFailureIsTold) {
  const QString address = "http://127.0.0.1/story?id=7&x=1";
  {
    TScriptedServer endpoint(TServerScript::Answer, HttpResponse(R"({"id":"TAB2","type":"page"})"));
    UseEndpoint(endpoint);
    Link.SendAddressToBrowser(address);
    EXPECT_TRUE(
        Asked(endpoint, "PUT /json/new?http%3A%2F%2F127.0.0.1%2Fstory%3Fid%3D7%26x%3D1 HTTP/1.1\r\n"));
    EXPECT_TRUE(Home.Dialogs().Shown.empty());
  }
  TScriptedServer refusing(TServerScript::Answer, "HTTP/1.1 405 Method Not Allowed\r\n\r\nUse PUT");
  UseEndpoint(refusing);
  Link.SendAddressToBrowser(address);
  EXPECT_EQ(Home.Dialogs().Texts(), QStringList{"The browser did not open " + address + "."});
  EXPECT_EQ(Owner.Status.Caption(), " Ready");
  EXPECT_FALSE(Link.DdeClientItem.Busy());
}

TEST_F(BrowserLinkTest, AnItemDeletedDuringTheExchangeIsLeftAlone) {
  TScriptedServer endpoint(TServerScript::NeverAnswer);
  UseEndpoint(endpoint);
  // Only tells the link that the item is going; the item itself stays, so the test can look at it
  // afterwards.
  QTimer::singleShot(100, [&] { Link.ItemDestroyed(Page()); });
  Link.SendItemToBrowser(Page());
  // The caption is the proof that the link let go of the item: a time-out with the item still in
  // place would have named it in an error.
  EXPECT_EQ(Owner.Status.Caption(), " Ready");
  EXPECT_EQ(Page()->LastSeen, Never);
}

// The window title "Netscape - [News]" arrives as "News", because SplitWindowInfo takes the frame
// off before the callback sees the page.
TEST_F(BrowserLinkTest, GrabAddsThePageAfterTheSelectedLine) {
  TScriptedServer endpoint(
      TServerScript::Answer,
      HttpResponse(R"([{"type":"page","url":"http://127.0.0.1/n","title":"Netscape - [News]"}])"));
  UseEndpoint(endpoint);
  Owner.Document.Outline1.SetSelectedItem(LineOf(Owner, "First"));
  Grab();
  // The new item goes directly after the selected line and on its level, not to the end of the
  // outline.
  EXPECT_EQ(DumpOutline(Owner), "First:1 News:1 Second:1");
  const int added = LineOf(Owner, "News");
  EXPECT_EQ(Owner.Document.Outline1.SelectedItem(), added);
  EXPECT_EQ(Owner.Document.Outline1.Data(added)->Path, "http://127.0.0.1/n");
  EXPECT_TRUE(Owner.Document.Modified());
  EXPECT_EQ(Owner.Status.Caption(), "Added item for \"News\".");
  EXPECT_EQ(Home.Dialogs().Cursor(), TCursorShape::Default);
  EXPECT_TRUE(Asked(endpoint, "GET /json/list HTTP/1.1\r\n"));
}

// A grab that finds nothing stays quiet and must not mark the document as modified. The same
// outline serves all the cases, so an item added in one would show up in those after it.
TEST_F(BrowserLinkTest, GrabAddsNothingWhereTheEndpointHasNoPage) {
  const struct {
    const char* Name;
    TServerScript Script;
    QByteArray Response;
  } cases[] = {
      {"empty list", TServerScript::Answer, HttpResponse("[]")},
      {"no pages", TServerScript::Answer, HttpResponse(R"([{"type":"browser_ui","url":"chrome://x/"}])")},
      {"garbage", TServerScript::Answer, HttpResponse("\x01\x02 not json")},
      {"not found", TServerScript::Answer, "HTTP/1.0 404 Not Found\r\n\r\n"},
      {"something else", TServerScript::Answer, "220 mail.local ESMTP\r\n"},
      {"silent", TServerScript::NeverAnswer, {}},
  };
  for (const auto& c : cases) {
    TScriptedServer endpoint(c.Script, c.Response);
    UseEndpoint(endpoint);
    Grab();
    EXPECT_EQ(DumpOutline(Owner), "First:1 Second:1") << c.Name;
    EXPECT_TRUE(Home.Dialogs().Shown.empty()) << c.Name;
    EXPECT_FALSE(Owner.Document.Modified()) << c.Name;
    EXPECT_FALSE(Link.DdeClientItem.Busy()) << c.Name;
  }
}

TEST_F(BrowserLinkTest, WithoutAnyBrowserTheConnectionFails) {
  // Closes both ways to a browser: nothing listens on the debug port, and the program at the path
  // does not exist.
  Settings.DebugPort = ClosedPort();
  Settings.BrowserPath = Home.Path("vanished");
  Link.SendItemToBrowser(Page());
  // A browser that vanished is named and asked for again; the prompt, cancelled here, starts nothing.
  EXPECT_EQ(Home.Dialogs().Texts(),
            QStringList({"The browser " + Home.Path("vanished") + " cannot be started.",
                         "Pagemole will now ask you where your Netscape browser is.",
                         "Please Locate Your Netscape Browser", "Could not open link to browser."}));
  EXPECT_EQ(Owner.Status.Caption(), " Ready");
  EXPECT_FALSE(Link.DdeClientItem.Busy());

  // Grabbing says nothing of a failed connection.
  const qsizetype told = Home.Dialogs().Texts().size();
  Grab();
  // The first command left four texts, so there are six now, and a failed connection adds none of
  // its own.
  EXPECT_EQ(Home.Dialogs().Texts().size(), told + 2);  // the notice and the prompt again
  EXPECT_EQ(DumpOutline(Owner), "First:1 Second:1");
}

TEST_F(BrowserLinkTest, OnlyAbsoluteWebAndFileAddressesReachABrowser) {
  // Spaces and quotes are allowed, and the scheme may be in capitals.
  for (const char* address :
       {"http://127.0.0.1/a b?q=\"x\"", "https://example.org/", "HTTP://A/", "file:///home/me/page.html"})
    EXPECT_TRUE(IsBrowserAddress(address)) << address;

  // An endpoint and a startable browser both stand ready, so the check of the address is all that
  // keeps the bad ones from getting out. They cover options, other schemes, a relative file, a
  // missing host and a line break.
  TScriptedServer endpoint(TServerScript::Answer, HttpResponse(R"({"id":"TAB1","type":"page"})"));
  UseEndpoint(endpoint);
  Settings.BrowserPath = Home.Path("chromium");
  WriteRecordingBrowser(Settings.BrowserPath);
  for (const char* address : {"--user-data-dir=x", "-x", "javascript:alert(1)", "www.example.org",
                              "/etc/passwd", "", "ftp://127.0.0.1/", "file:relative", "http:///nohost",
                              "data:text/html,<b>x</b>", "http://127.0.0.1/\n--x"}) {
    EXPECT_FALSE(IsBrowserAddress(address)) << address;
    Page()->Path = address;
    Link.SendItemToBrowser(Page());
    EXPECT_EQ(Home.Dialogs().Texts(), QStringList{"This address cannot be sent to a browser."}) << address;
    // Cleared between the two ways of sending, since each has to tell the refusal by itself,
    // exactly once.
    Home.Dialogs().Shown.clear();
    Link.SendAddressToBrowser(address);
    EXPECT_EQ(Home.Dialogs().Texts(), QStringList{"This address cannot be sent to a browser."});
    Home.Dialogs().Shown.clear();
  }
  EXPECT_FALSE(Asked(endpoint, "PUT"));
  EXPECT_FALSE(QFile::exists(Settings.BrowserPath + ".args"));
  EXPECT_EQ(Owner.Status.Caption(), " Ready");
}

TEST_F(BrowserLinkTest, WithoutAnEndpointLoadingStartsTheBrowserWithTheAddressAsOneArgument) {
  Settings.DebugPort = ClosedPort();
  Settings.BrowserPath = Home.Path("browser");
  WriteRecordingBrowser(Settings.BrowserPath);
  TDdeClient client;
  ASSERT_TRUE(client.SetLink(BrowserService, OpenUrlTopic));
  ASSERT_TRUE(client.OpenLink(false));
  // The link opens although nothing listens on the port: the browser's command line takes the
  // place of the endpoint.
  EXPECT_EQ(client.Transport(), TTransport::ProgramStart);
  // A shell would split this at the spaces and replace $HOME and `id`. It has to arrive unchanged,
  // as a single argument.
  const QString address = R"(http://127.0.0.1/a b?q="quoted" 'single' $HOME;`id`&x=1)";
  EXPECT_EQ(client.RequestData(OpenUrlRequest(address)), QByteArray("0x1"));
  EXPECT_EQ(RecordedArguments(Settings.BrowserPath), QStringList{address});
  // What is no address never reaches the command line, even past the link's own check.
  EXPECT_EQ(client.RequestData(OpenUrlRequest("--user-data-dir=x")), QByteArray("0x0"));

  // A chromium takes everything after "--" for an address.
  Settings.BrowserPath = Home.Path("chromium");
  WriteRecordingBrowser(Settings.BrowserPath);
  ASSERT_TRUE(client.OpenLink(false));
  EXPECT_EQ(client.RequestData(OpenUrlRequest(address)), QByteArray("0x1"));
  EXPECT_EQ(RecordedArguments(Settings.BrowserPath), QStringList({"--", address}));

  // The page the browser shows cannot be asked for this way.
  ASSERT_TRUE(client.SetLink(BrowserService, WindowInfoTopic));
  // Opening succeeds even for this topic; it is the request for data that comes back empty.
  ASSERT_TRUE(client.OpenLink(false));
  EXPECT_FALSE(client.RequestData(AnyWindow).has_value());
}

TEST_F(BrowserLinkTest, ABrowserStartedJustNowFailsTheConnectionUntilItsEndpointAnswers) {
  Settings.DebugPort = ClosedPort();
  Settings.BrowserPath = Home.Path("browser");
  WriteRecordingBrowser(Settings.BrowserPath);
  TDdeClient client;
  ASSERT_TRUE(client.SetLink(BrowserService, OpenUrlTopic));
  // The recording script opens no port, so no endpoint ever answers and the link cannot come
  // about.
  EXPECT_FALSE(client.OpenLink(true));
  // Unknown services and topics are turned down at SetLink already, before anything is opened.
  EXPECT_FALSE(client.SetLink("Mosaic", OpenUrlTopic));
  EXPECT_FALSE(client.SetLink(BrowserService, "WWW_Activate"));
}

}  // namespace
