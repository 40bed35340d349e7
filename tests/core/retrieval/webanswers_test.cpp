// How retrievals meet today's servers: name-based sites, redirects, silence, validators and error pages.
#include "app/httpstatus.h"
#include "cache/cachefile.h"
#include "retrieval_fixture.h"

namespace {

// The reason phrase is the same for each code, so a test passes only if the number is what gets
// read. There is no body and no Date line.
QByteArray Redirect(int Code, const QByteArray& Location) {
  return "HTTP/1.0 " + QByteArray::number(Code) + " Moved\r\nLocation: " + Location + "\r\n\r\n";
}

}  // namespace

TEST_F(RetrievalTest, NameBasedSitesOnOnePortEachGiveTheirOwnPage) {
  TScriptedServer server;
  // Both names lead to the same port, so the Host line is the only thing that can tell the sites
  // apart.
  server.Respond = [](const QByteArray& Request) {
    return HttpResponse(Request.contains("\r\nHost: localhost:") ? "<p>site b</p>" : "<p>site a</p>");
  };
  const QString port = QString::number(server.Port());
  TmyOutlineItem* a = AddItem("http://127.0.0.1:" + port + "/");
  TmyOutlineItem* b = AddItem("http://localhost:" + port + "/");
  Retrieve(a);
  Retrieve(b);
  EXPECT_TRUE(a->Data.endsWith("site a</p>"));
  EXPECT_TRUE(b->Data.endsWith("site b</p>"));
}

TEST_F(RetrievalTest, RedirectsAreFollowedAndTheFinalResponseIsStored) {
  const QByteArray final = HttpResponse("<p>final</p>");
  TScriptedServer server;
  // The base without a path, so that a case can append its own and form an absolute Location.
  const QByteArray base = server.Url("").toLatin1();
  struct TCase {
    const char* Name;
    std::vector<QByteArray> Responses;
    // 0 means a response was stored, even a redirect that names no place to go; the negative codes
    // are failures, here -6 for a loop or too many hops and -102 for a target that is not
    // accepted.
    int ResultCode;
    // Counts what reached the server: the first request plus the hops followed. A refused target
    // adds nothing.
    size_t Requests;
    QByteArray Stored;  // empty: the previous copy stays
  };
  // The limit is five hops. Five redirects and the final page make six requests; with a sixth
  // redirect the item also sends six, then fails with -6 and never asks for the final page.
  // "Pointing back" goes from /a to /b, and the redirect to /a is refused after two requests
  // because that address was already visited.
  const TCase cases[] = {
      {"absolute, relative and rooted hops",
       {Redirect(301, base + "/b"), Redirect(302, "c?x=1"), Redirect(303, "/d"), final},
       0,
       4,
       final},
      {"307 and 308", {Redirect(307, "/b"), Redirect(308, "/c"), final}, 0, 3, final},
      {"five hops",
       {Redirect(302, "/1"), Redirect(302, "/2"), Redirect(302, "/3"), Redirect(302, "/4"),
        Redirect(302, "/5"), final},
       0,
       6,
       final},
      {"a sixth hop",
       {Redirect(302, "/1"), Redirect(302, "/2"), Redirect(302, "/3"), Redirect(302, "/4"),
        Redirect(302, "/5"), Redirect(302, "/6"), final},
       -6,
       6,
       {}},
      {"pointing back", {Redirect(302, "/b"), Redirect(302, "/a")}, -6, 2, {}},
      {"pointing at itself", {Redirect(301, "/a")}, -6, 1, {}},
      {"another scheme", {Redirect(301, "ftp://server/x")}, -102, 1, {}},
      {"over 8 KB", {Redirect(301, "/" + QByteArray(9000, 'x'))}, -102, 1, {}},
      {"no location",
       {"HTTP/1.0 302 Found\r\nLocation:\r\n\r\n"},
       0,
       1,
       "HTTP/1.0 302 Found\r\nLocation:\r\n\r\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // One server serves all the cases, so its list of requests is emptied to make each count the
    // case's own.
    server.Requests.clear();
    server.Responses = c.Responses;
    TmyOutlineItem* item = AddItem(server.Url("/a"));
    // Gives the item a copy without a retrieval; the size is set by hand and must match the eight
    // bytes.
    item->Data = "old copy";
    item->DataSize = 8;
    Retrieve(item);
    EXPECT_EQ(item->ResultCode, c.ResultCode) << item->ResultReason.toStdString();
    EXPECT_EQ(server.Requests.size(), c.Requests);
    EXPECT_EQ(item->Data, c.Stored.isEmpty() ? QByteArray("old copy") : c.Stored);
    // A slot that a failed redirect kept would be missing for later retrievals, so this is checked
    // after each case, not only the good ones.
    EXPECT_EQ(Owner.Retrieval.Scheduler->SlotsInUse(), 0);
    if (c.ResultCode < 0) {
      EXPECT_TRUE(Owner.Status.Caption().startsWith(" " + RetrievalErrorText(item->Outcome())));
    }
  }
  ASSERT_GE(server.Requests.size(), 1u);
  // Each hop asks the server named, with the Host line of the hop.
  server.Requests.clear();
  // The relative target replaces the last segment of /a/b, which gives /a/c?x=1.
  server.Responses = {Redirect(302, "c?x=1"), final};
  TmyOutlineItem* item = AddItem(server.Url("/a/b"));
  Owner.Status.StatusItem = item;
  Retrieve(item);
  ASSERT_EQ(server.Requests.size(), 2u);
  EXPECT_TRUE(server.Requests[1].startsWith(
      "GET /a/c?x=1 HTTP/1.0\r\nHost: 127.0.0.1:" + QByteArray::number(server.Port()) + "\r\n"));
  EXPECT_EQ(item->RetrievedFrom, server.Url("/a/c?x=1"));
  EXPECT_TRUE(Owner.Status.StatusText().endsWith("    " + server.Url("/a/c?x=1")));
}

TEST_F(RetrievalTest, WithoutFollowingARedirectIsStoredAsThePage) {
  Settings.FollowRedirects = false;
  TScriptedServer server(TServerScript::Answer, Redirect(301, "/elsewhere"));
  TmyOutlineItem* item = AddItem(server.Url("/a"));
  Retrieve(item);
  EXPECT_EQ(item->ResultCode, 0);
  EXPECT_EQ(item->Data, Redirect(301, "/elsewhere"));
  // A single request shows that the target was not even asked for.
  EXPECT_EQ(server.Requests.size(), 1u);
}

TEST_F(RetrievalTest, CredentialsAreNotSentToAnotherServerARedirectNames) {
  TScriptedServer other(TServerScript::Answer, HttpResponse("<p>other</p>"));
  // The other server is created first because its URL goes into this redirect. The two differ only
  // in their port, and that is enough to withhold the credentials.
  TScriptedServer first(TServerScript::Answer, Redirect(302, other.Url("/x").toLatin1()));
  TmyOutlineItem* item = AddItem(first.Url("/a"));
  item->SetAccess("user", "pw");
  Retrieve(item);
  ASSERT_EQ(other.Requests.size(), 1u);
  EXPECT_TRUE(first.Requests[0].contains("Authorization: Basic"));
  EXPECT_FALSE(other.Requests[0].contains("Authorization"));
}

TEST_F(RetrievalTest, ASilentServerRunsOutOfTimeAndFreesItsSlot) {
  Settings.TimeoutSeconds = 5;
  TScriptedServer server(TServerScript::NeverAnswer);
  TmyOutlineItem* item = AddItem(server.Url());
  item->Data = "old copy";
  item->DataSize = 8;
  RetrieveItem(item);
  // Waits for the blank line that ends the request, so the clock is moved only once the item is
  // waiting for the answer.
  ASSERT_TRUE(
      WaitFor([&] { return server.Requests.size() == 1 && server.Requests[0].endsWith("\r\n\r\n"); }));
  Home.Clock().AdvanceSeconds(4);
  // The condition is never true, so this just lets events run for 600 ms of real time and gives a
  // time-out the chance to fire too early.
  WaitFor([] { return false; }, 600);
  EXPECT_TRUE(item->Retrieving);
  // Now 6 seconds have passed on the test clock, against a limit of 5.
  Home.Clock().AdvanceSeconds(2);
  ASSERT_TRUE(WaitFor([&] { return !item->Retrieving; }));
  EXPECT_EQ(item->ResultCode, -5);
  EXPECT_EQ(item->Data, "old copy");
  EXPECT_TRUE(Owner.Captions.contains(" Ran out of time with 127.0.0.1..."));
  EXPECT_EQ(Owner.Status.Caption(), " Ran out of time with the server.    " + item->Path);
  EXPECT_EQ(Owner.Retrieval.Scheduler->SlotsInUse(), 0);
  // Freeing the slot is not enough: the connection has to be closed too, which the server sees as
  // none open.
  EXPECT_TRUE(WaitFor([&] { return server.Open == 0; }));
}

TEST_F(RetrievalTest, AConnectionNeverMadeRunsOutOfTime) {
  const TFullListener listener;
  ASSERT_TRUE(listener.Ready());
  Settings.TimeoutSeconds = 1;
  TmyOutlineItem* item = AddItem("http://127.0.0.1:" + QString::number(listener.Port()) + "/");
  RetrieveItem(item);
  // The caption proves that the attempt is under way before the clock jumps 2 seconds, past the
  // limit of 1.
  ASSERT_TRUE(WaitFor([&] { return Owner.Captions.contains(" Connecting to 127.0.0.1..."); }));
  EXPECT_TRUE(item->Retrieving);
  Home.Clock().AdvanceSeconds(2);
  ASSERT_TRUE(WaitFor([&] { return !item->Retrieving; }));
  EXPECT_EQ(item->ResultCode, -5);
  EXPECT_TRUE(Owner.Captions.contains(" Ran out of time with 127.0.0.1..."));
  EXPECT_EQ(Owner.Retrieval.Scheduler->SlotsInUse(), 0);
}

TEST_F(RetrievalTest, WithoutATimeOutOrADeadlineASilentServerIsWaitedFor) {
  // Zero switches a limit off. Both have to be off here, since either one alone could end the
  // wait.
  Settings.TimeoutSeconds = 0;
  Settings.MaxSeconds = 0;
  TScriptedServer server(TServerScript::NeverAnswer);
  TmyOutlineItem* item = AddItem(server.Url());
  RetrieveItem(item);
  ASSERT_TRUE(WaitFor([&] { return server.Requests.size() == 1; }));
  Home.Clock().AdvanceSeconds(100000);
  WaitFor([] { return false; }, 600);
  EXPECT_TRUE(item->Retrieving);
  // The server never answers, so without this the item would still be retrieving when the test's
  // objects are destroyed.
  item->StopRetrieving();
}

TEST_F(RetrievalTest, AConditionalRequestKeepsTheCopyOnA304) {
  const QByteArray first = HttpResponse("<p>v1</p>", "Mon, 16 Dec 1996 11:25:53 GMT",
                                        "ETag: \"v1\"\r\nLast-Modified: Sun, 15 Dec 1996 10:00:00 GMT\r\n");
  TScriptedServer server;
  server.Responses = {first, "HTTP/1.0 304 Not Modified\r\n\r\n"};
  TmyOutlineItem* item = AddItem(server.Url());
  Retrieve(item);
  ASSERT_EQ(item->Data, first);
  // Moves the clock so that the second retrieval has a time of its own; the check on LastRetrieved
  // then shows that a 304 counts as a retrieval although the copy stays.
  Home.Clock().AdvanceSeconds(60);
  Retrieve(item);
  ASSERT_EQ(server.Requests.size(), 2u);
  // Both validators go back exactly as the first response gave them, as the last header lines of
  // the request.
  EXPECT_TRUE(
      server.Requests[1].endsWith("\r\nIf-None-Match: \"v1\"\r\n"
                                  "If-Modified-Since: Sun, 15 Dec 1996 10:00:00 GMT\r\n\r\n"));
  EXPECT_EQ(item->ResultCode, 0);
  EXPECT_EQ(item->Data, first);
  EXPECT_FALSE(item->Changed);
  EXPECT_EQ(item->LastRetrieved, Home.Clock().NowValue);
  EXPECT_EQ(ReadFileBytes(CacheFileName(item)), first);

  Settings.ConditionalRequests = false;
  server.Responses = {first};
  Retrieve(item);
  // The requests were not cleared, so this retrieval is the third, at index 2. The prefix covers
  // both conditional headers.
  EXPECT_FALSE(server.Requests[2].contains("If-"));
}

TEST_F(RetrievalTest, ErrorPagesAreStoredButSayWhatTheyAre) {
  const QByteArray missing = "HTTP/1.0 404 Not Found\r\nDate: d\r\n\r\n<p>no such page</p>";
  TScriptedServer server;
  server.Responses = {missing, "HTTP/1.0 304 Not Modified\r\n\r\n"};
  TmyOutlineItem* item = AddItem(server.Url("/gone"));
  Retrieve(item);
  // The exchange itself worked, so the result code is 0; that the page is an error shows only in
  // StoredStatus.
  EXPECT_EQ(item->ResultCode, 0);
  EXPECT_EQ(item->Data, missing);
  EXPECT_EQ(item->StoredStatus, 404);
  EXPECT_EQ(RetrievalOutcome(item), "HTTP 404 Not Found");
  EXPECT_EQ(Owner.Status.Caption(), " HTTP 404 Not Found    " + item->Path);
  // Selecting the item again shows that the text can be made from the item later, not only at the
  // end of the retrieval.
  Owner.Document.Outline1.SetSelectedItem(LineOf(item));
  Owner.Commands.DescribeSelection();
  EXPECT_EQ(Owner.Status.StatusText(), "HTTP 404 Not Found    " + item->Path);
  // A 304 for an item that holds no copy is no copy either: stored as the answer it is, and shown.
  TmyOutlineItem* fresh = AddItem(server.Url("/fresh"));
  Retrieve(fresh);
  EXPECT_EQ(fresh->StoredStatus, 304);
  EXPECT_EQ(RetrievalOutcome(fresh), "HTTP 304 Not Modified");
}

TEST_F(RetrievalTest, PortsThatAreNoPortFailWithoutConnecting) {
  // 0 and 65536 lie just outside the range. 70000 cut to 16 bits would be 4464, and "80x" read up
  // to its first letter would be 80, so both would pass a careless conversion.
  for (const char* port : {"0", "65536", "70000", "80x"}) {
    SCOPED_TRACE(port);
    TmyOutlineItem* item = AddItem(QString("http://127.0.0.1:") + port + "/");
    Retrieve(item);
    EXPECT_EQ(item->ResultCode, -102);
    EXPECT_FALSE(item->Retrieving);
    EXPECT_EQ(Owner.Status.Caption(), QString(" The address is not valid. \"") + port +
                                          "\" is no port from 1 to 65535.    " + item->Path);
    EXPECT_EQ(Owner.Retrieval.Scheduler->SlotsInUse(), 0);
  }
  // Without the two slashes after the scheme this is refused as an address as well.
  TmyOutlineItem* item = AddItem("https:secure.example/x");
  Retrieve(item);
  EXPECT_EQ(item->ResultCode, -102);
}
