// Retrievals over real sockets against scripted servers on 127.0.0.1.
#include "retrieval/retrieve.h"

#include <QDir>

#include "app/datetime.h"
#include "cache/cachefile.h"
#include "cache/cacheindex.h"
#include "retrieval_fixture.h"

namespace {

// Puts a newline at every 97th byte from the first on, so Body(200) breaks at 0, 97 and 194. A
// Size of zero gives an empty body.
QByteArray Body(int Size) {
  QByteArray body(Size, 'b');
  for (int i = 0; i < Size; i += 97) body[i] = '\n';
  return body;
}

// A response of exactly Size bytes.
QByteArray ResponseOfSize(int Size) {
  // The header counts towards the total, so its length comes off before the body is made. Size
  // must be at least that length: for less, the body is empty and the result is the bare header,
  // longer than asked.
  const QByteArray head = HttpResponse("");
  return head + Body(Size - static_cast<int>(head.size()));
}

}  // namespace

// Compares requests byte for byte, with and without a proxy and a user. A direct request has the
// bare path and a Host with the port; through the proxy the item's whole path goes into the GET
// line. The Authorization line depends on the user name: the password is set in all four cases and
// does not bring it on alone.
TEST_F(RetrievalTest, ServersReceiveExactlyTheRequest) {
  struct TCase {
    bool Proxy;
    const char* User;
    QByteArray Expected;
  };
  const TCase cases[] = {
      {false, "",
       "GET /dir/page.html?x=1 HTTP/1.0\r\nHost: 127.0.0.1:PORT\r\nUser-Agent: Pagemole/A51\r\n\r\n"},
      {false, "user",
       "GET /dir/page.html?x=1 HTTP/1.0\r\nHost: 127.0.0.1:PORT\r\nUser-Agent: Pagemole/A51\r\n"
       "Authorization: Basic dXNlcjpwdw==\r\n\r\n"},
      {true, "", "GET server/dir/page.html?x=1 HTTP/1.0\r\nHost: server\r\nUser-Agent: Pagemole/A51\r\n\r\n"},
      {true, "user",
       "GET server/dir/page.html?x=1 HTTP/1.0\r\nHost: server\r\nUser-Agent: Pagemole/A51\r\n"
       "Authorization: Basic dXNlcjpwdw==\r\n\r\n"},
  };
  for (const TCase& c : cases) {
    TScriptedServer server(TServerScript::Answer, HttpResponse("page"));
    Settings.hostHTTP = c.Proxy ? QString("127.0.0.1") : QString();
    // The cast turns a port above 32767 negative: 40000 becomes -25536. The proxy cases reach the
    // server only if the retrieval reads the setting back as unsigned.
    Settings.portHTTP = static_cast<qint16>(server.Port());
    TmyOutlineItem* item =
        AddItem(c.Proxy ? QString("server/dir/page.html?x=1") : server.Url("/dir/page.html?x=1"));
    item->SetAccess(c.User, "pw");
    Retrieve(item);
    ASSERT_EQ(server.Requests.size(), 1u);
    // The port is known only once the server listens, so it is filled in here, on a copy because
    // the table is const. The proxy rows contain no PORT and stay as they are.
    EXPECT_EQ(server.Requests[0], QByteArray(c.Expected).replace("PORT", QByteArray::number(server.Port())));
    EXPECT_EQ(item->ResultCode, 0);
  }
}

// Retrieves one page three times: new, the same text under another date, then new text. The
// unchanged answer updates memory and LastRetrieved but leaves LastChanged and the cache file
// alone.
TEST_F(RetrievalTest, ChangesAreStoredAndWrittenToTheCacheOnlyWhenTheyCount) {
  const QByteArray first = HttpResponse("<p>one</p>");
  const QByteArray sameButDate = HttpResponse("<p>one</p>", "Tue, 17 Dec 1996 08:00:01 GMT");
  const QByteArray second = HttpResponse("<p>two</p>");
  TScriptedServer server;
  server.Responses = {first, sameButDate, second};
  TmyOutlineItem* item = AddItem(server.Url("/p"));
  Owner.Status.StatusItem = item;

  Retrieve(item);
  EXPECT_TRUE(item->Changed);
  EXPECT_EQ(item->ChangePos, 0);
  EXPECT_EQ(item->LastChanged, Home.Clock().NowValue);
  EXPECT_EQ(item->LastRetrieved, Home.Clock().NowValue);
  EXPECT_NE(item->LastSeen, item->LastChanged);  // unread
  EXPECT_EQ(item->Data, first);
  // The file gets the whole response, header included.
  EXPECT_EQ(ReadFileBytes(CacheFileName(item)), first);
  EXPECT_EQ(Cache->Value(QString::number(item->CacheID)),
            DateTimeToText(item->LastChanged) + "|" + DateTimeToText(Never) + "|" + item->Path + "|Untitled");
  EXPECT_EQ(Owner.Status.StatusText(),
            "Last Change: " + DateTimeToText(item->LastChanged) + "    " + item->Path);
  const TDateTime firstChange = item->LastChanged;

  // Without this step the second retrieval would have the same time as the first, and
  // LastRetrieved could not be told from LastChanged.
  Home.Clock().AdvanceSeconds(60);
  Retrieve(item);
  EXPECT_FALSE(item->Changed);
  EXPECT_EQ(item->ChangePos, 0);
  EXPECT_EQ(item->LastChanged, firstChange);
  EXPECT_EQ(item->LastRetrieved, Home.Clock().NowValue);
  EXPECT_EQ(item->Data, sameButDate);  // memory always holds the latest response
  EXPECT_EQ(ReadFileBytes(CacheFileName(item)), first);

  Home.Clock().AdvanceSeconds(60);
  Retrieve(item);
  EXPECT_TRUE(item->Changed);
  // The position counts from the start of the response, header included. "one" and "two" differ
  // from their first letter on, so the change starts at the "t". The date differs from the copy in
  // memory too, but comes earlier and is not taken for the change.
  EXPECT_EQ(item->ChangePos, second.indexOf("two"));
  EXPECT_EQ(item->LastChanged, Home.Clock().NowValue);
  EXPECT_EQ(ReadFileBytes(CacheFileName(item)), second);
  EXPECT_TRUE(Home.Dialogs().Shown.empty());
}

// A first retrieval with nothing to compare counts as a change, so Changed can be false here only
// if the retrieval reads the cache file before it compares.
TEST_F(RetrievalTest, ThePreviousCopyIsLoadedFromTheCacheBeforeComparing) {
  const QByteArray page = HttpResponse("<p>kept</p>");
  TScriptedServer server(TServerScript::Answer, page);
  TmyOutlineItem* item = AddItem(server.Url("/p"));
  WriteFileBytes(CacheFileName(item), page);
  // Takes note of the file without reading it in. The assertion below makes sure of that, since
  // with the copy already in memory the load during the retrieval would go untested.
  TestForExistingCache(item);
  ASSERT_FALSE(item->CacheLoaded);
  Retrieve(item);
  EXPECT_FALSE(item->Changed);
  // The interval counts from this retrieval, not from the cache file's date.
  EXPECT_EQ(item->LastRetrieved, Home.Clock().NowValue);
}

TEST_F(RetrievalTest, StatusTextsFollowTheConnection) {
  TScriptedServer server(TServerScript::Answer, HttpResponse("page"));
  TmyOutlineItem* item = AddItem(server.Url());
  Retrieve(item);
  const QStringList& captions = Owner.Captions;
  // BytesRead is read after the end, so this is the caption with the final total.
  const QString received = " Received " + QString::number(item->BytesRead) + " bytes from 127.0.0.1...";
  const qsizetype connecting = captions.indexOf(" Connecting to 127.0.0.1...");
  const qsizetype connected = captions.indexOf(" Connected to 127.0.0.1...");
  // indexOf gives -1 for a missing caption. Ruling that out for the first one is enough, because
  // each of the next two must lie behind the one before.
  ASSERT_GE(connecting, 0) << captions.join('|').toStdString();
  EXPECT_GT(connected, connecting);
  EXPECT_GT(captions.indexOf(received), connected);
  EXPECT_EQ(captions.back(), " Closed connection.");
  EXPECT_EQ(Owner.Status.GetFormRetrievalLevel(), 0);
  EXPECT_EQ(Owner.Retrieval.Scheduler->SlotsInUse(), 0);
  // Stop All is enabled once at the start and disabled once at the end.
  EXPECT_EQ(Owner.StopAllStates, (std::vector<bool>{true, false}));
}

// Each case starts with a copy in place and checks whether the answer replaces it or leaves it
// untouched. A result code of 0 does not mean that something was stored: a server that closes
// without a byte also gives 0, and the old copy stays.
TEST_F(RetrievalTest, HostileServersEndWithTheirResultCode) {
  const QByteArray previous = HttpResponse("<p>previous</p>");
  struct TCase {
    const char* Name;
    TServerScript Script;
    QByteArray Response;
    int ResultCode;
    bool Stored;
  };
  // An array, because a plain string would end at the zero byte after "a". The length passed on
  // below is sizeof less one, which keeps that zero and drops the terminating one.
  const char zeroHeader[] = "HTTP/1.0 200 OK\r\nX-Odd: a\0b\r\nDate: d\r\n\r\nbody";
  const TCase cases[] = {
      {"one byte at a time", TServerScript::Trickle, HttpResponse("<p>slow</p>"), 0, true},
      {"zero bytes in the header", TServerScript::Answer, QByteArray(zeroHeader, sizeof zeroHeader - 1), 0,
       true},
      {"reset in the body", TServerScript::ResetMidway, ResponseOfSize(20000), -4, false},
      {"never stops sending", TServerScript::Endless, {}, -2, false},
      {"closes without a byte", TServerScript::CloseUnanswered, {}, 0, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Home.Dialogs().Shown.clear();
    TScriptedServer server(c.Script, c.Response);
    TmyOutlineItem* item = AddItem(server.Url("/big"));
    item->Data = previous;
    item->DataSize = static_cast<qint32>(previous.size());
    // Changed and ChangePos get values that a failed retrieval has to leave alone; 17 is just a
    // recognisable number.
    item->Changed = true;
    item->ChangePos = 17;
    Retrieve(item);
    EXPECT_EQ(item->ResultCode, c.ResultCode);
    // The socket and the buffer have to be gone after every ending, good or bad. The cast to a
    // reference throws if the item holds some other kind of retrieval, which fails the test.
    const auto& retrieval = dynamic_cast<const TRetrieval&>(*item->Retrieval);
    EXPECT_FALSE(retrieval.Socket);
    EXPECT_TRUE(retrieval.ReadBuffer.isEmpty());
    EXPECT_EQ(Owner.Retrieval.Scheduler->SlotsInUse(), 0);
    if (c.Stored) {
      EXPECT_EQ(item->Data, c.Response);
    } else {
      EXPECT_EQ(item->Data, previous);
      EXPECT_TRUE(item->Changed);
      EXPECT_EQ(item->ChangePos, 17);
    }
    // One byte over the limit is enough to know that a response is too large, so reading may go
    // that far and no further.
    EXPECT_LE(item->BytesRead, LargestResponse() + 1);
    EXPECT_TRUE(Home.Dialogs().Shown.empty());
    if (c.Script == TServerScript::Endless) {
      // BytesRead covers only what the client took in. The server can send more into the system's
      // socket buffers, so its own count gets a looser bound, which still shows that the
      // connection was cut.
      EXPECT_LT(server.EndlessSent, 4 * 1024 * 1024);
    }
  }
}

// The limit applies to the whole response with its header, and a response of exactly the limit is
// stored: with 50000, sizes 49999 and 50000 pass and 50001 fails. The warning gives whole
// thousands as K, so 50000 reads "50K", while 123456 is written out in bytes.
TEST_F(RetrievalTest, PagesUpToTheLimitInForceAreStoredAndLargerOnesSayWhy) {
  struct TCase {
    qint32 Limit;
    int Size;
    int ResultCode;
    const char* Warning;
  };
  const TCase cases[] = {
      {50000, 49999, 0, ""},           {50000, 50000, 0, ""},
      {50000, 50001, -2, "50K"},       {50000, 2000000, -2, "50K"},
      {2000000, 50001, 0, ""},         {2000000, 2000000, 0, ""},
      {2000000, 2000001, -2, "2000K"}, {123456, 123457, -2, "123456 bytes"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Limit) + " " + std::to_string(c.Size));
    Settings.MaxPageSize = c.Limit;
    // A warning left over from an earlier row could otherwise satisfy the search below.
    Owner.Captions.clear();
    TScriptedServer server(TServerScript::Answer, ResponseOfSize(c.Size));
    TmyOutlineItem* item = AddItem(server.Url("/big"));
    Retrieve(item);
    EXPECT_EQ(item->ResultCode, c.ResultCode);
    if (c.ResultCode == 0) {
      EXPECT_EQ(item->DataSize, c.Size);
      continue;
    }
    EXPECT_TRUE(item->Data.isEmpty());
    // For the 2000000 byte response under a limit of 50000 this means that reading ends by byte
    // 50001.
    EXPECT_LE(item->BytesRead, c.Limit + 1);
    // A retrieval nobody watches over puts the warning into the caption, never into a box.
    EXPECT_TRUE(Home.Dialogs().Shown.empty());
    EXPECT_TRUE(Owner.Captions.contains(
        QString(" XXX WARNING - In this early release, you should not point to pages bigger than ") +
        c.Warning + ". (" + item->Path + ")"))
        << Owner.Captions.join('|').toStdString();
    EXPECT_TRUE(Owner.Status.Caption().startsWith(" Could not allocate memory. The page is bigger than "));
  }
}

TEST_F(RetrievalTest, OnlyARetrievalTheUserStartedOnTheItemShowsTheWarningInABox) {
  Settings.MaxPageSize = 50000;
  TScriptedServer server(TServerScript::Answer, ResponseOfSize(50001));
  TmyOutlineItem* item = AddItem(server.Url("/big"));
  // The second argument marks the retrieval as started by the user. The box then shows the text
  // that would otherwise go into the caption, without the leading space.
  RetrieveItem(item, true);
  ASSERT_TRUE(WaitFor([item] { return !item->Retrieving; }));
  EXPECT_EQ(
      Home.Dialogs().Texts("message"),
      QStringList("XXX WARNING - In this early release, you should not point to pages bigger than 50K. (" +
                  item->Path + ")"));
}

// The connection counts as made until something is sent, so the "Connected" caption appears even
// here and the error follows it.
TEST_F(RetrievalTest, ARefusedConnectionFailsAtTheSend) {
  quint16 port = 0;
  {
    // Port 0 lets the system pick a free port. The server is gone at the end of the block, which
    // leaves a number that nobody listens on.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    port = closed.serverPort();
  }
  TmyOutlineItem* item = AddItem("http://127.0.0.1:" + QString::number(port) + "/");
  Retrieve(item);
  EXPECT_EQ(item->ResultCode, -1);
  EXPECT_TRUE(Owner.Captions.contains(" Connected to 127.0.0.1..."));
  // 111 is the Linux error number for a refused connection.
  EXPECT_TRUE(Owner.Captions.contains(" Connect error 111 with 127.0.0.1."))
      << Owner.Captions.join('|').toStdString();
  EXPECT_EQ(RetrievalErrorText(item->Outcome()), "Could not make a connection.");
}

TEST_F(RetrievalTest, AHostThatCannotBeFoundEndsAsOpenFailed) {
  // Names under .invalid are reserved and do not exist, so the lookup fails on any network.
  TmyOutlineItem* item = AddItem("http://no-such-host.invalid/x");
  Retrieve(item);
  EXPECT_EQ(item->ResultCode, -100);
  EXPECT_TRUE(Owner.Captions.contains(" Could not open a connection to no-such-host.invalid."));
  EXPECT_EQ(Owner.Retrieval.Scheduler->SlotsInUse(), 0);
  EXPECT_EQ(RetrievalErrorText(TRetrievalOutcome::OpenFailed),
            "Could not open socket; host name may be wrong.");
}

// The host between the second and third slash is empty. The start is turned down within the call,
// before a slot or a level is taken, so there is nothing to wait for.
TEST_F(RetrievalTest, AMissingHostNeverStarts) {
  TmyOutlineItem* item = AddItem("http:///x");
  RetrieveItem(item);
  EXPECT_FALSE(item->Retrieving);
  EXPECT_EQ(Owner.Status.Caption(), " Error - Missing or incorrect host in path.");
  EXPECT_EQ(Owner.Retrieval.Scheduler->SlotsInUse(), 0);
  EXPECT_EQ(Owner.Status.GetFormRetrievalLevel(), 0);
}

TEST_F(RetrievalTest, OddPathsAndPortsEndWithoutHarm) {
  TScriptedServer server(TServerScript::Answer, HttpResponse("x"));
  const QString base = "http://127.0.0.1:" + QString::number(server.Port());
  // The third path is filled up to 255 characters: a base of 22, such as one with a five-digit
  // port, plus the slash and 232 times "p". The last three have a port of zero, a port above 65535
  // and an address with a part above 255.
  const QString paths[] = {
      base + "/a b/c",       base + "/\x01\x7f",        base + "/" + QString(255 - base.size() - 1, 'p'),
      "http://127.0.0.1:0/", "http://127.0.0.1:70000/", "http://999.1.1.1/"};
  for (const QString& path : paths) {
    TmyOutlineItem* item = AddItem(path);
    Retrieve(item);
    // Success and failure are both accepted, but not the positive code of a stopped retrieval.
    EXPECT_LE(item->ResultCode, 0) << path.toStdString();
  }
  // Only the paths built on base arrive here. Unusual characters go out percent-encoded, so a
  // space or control byte cannot break up the request line.
  ASSERT_EQ(server.Requests.size(), 3u);
  EXPECT_TRUE(server.Requests[0].startsWith("GET /a%20b/c HTTP/1.0\r\n"));
  EXPECT_TRUE(server.Requests[1].startsWith("GET /%01%7F HTTP/1.0\r\n"));
  EXPECT_TRUE(server.Requests[2].startsWith("GET /ppp"));
  EXPECT_EQ(Owner.Retrieval.Scheduler->SlotsInUse(), 0);
}

TEST_F(RetrievalTest, StoppingASilentServerEndsAtOnceAndKeepsTheCopy) {
  TScriptedServer server(TServerScript::NeverAnswer);
  TmyOutlineItem* item = AddItem(server.Url());
  item->Data = "old copy";
  item->DataSize = 8;
  RetrieveItem(item);
  // The blank line marks the end of the request. Waiting for it makes sure that the stop comes
  // while the client is waiting for an answer and not while it is still sending.
  ASSERT_TRUE(
      WaitFor([&] { return server.Requests.size() == 1 && server.Requests[0].endsWith("\r\n\r\n"); }));
  EXPECT_TRUE(item->Retrieving);
  Home.Clock().AdvanceSeconds(30);
  item->StopRetrieving();
  EXPECT_FALSE(item->Retrieving);
  EXPECT_EQ(item->ResultCode, 2);
  EXPECT_EQ(item->Data, "old copy");
  // A stopped retrieval counts as one too: the time is that of the stop, 30 seconds after the
  // start.
  EXPECT_EQ(item->LastRetrieved, Home.Clock().NowValue);
  EXPECT_EQ(Owner.Retrieval.Scheduler->SlotsInUse(), 0);
  // The client is finished at once, but the server learns of the close through the event loop.
  EXPECT_TRUE(WaitFor([&] { return server.Open == 0; }));
}

TEST_F(RetrievalTest, ARetrievalEndingRefreshesOpenDataWindows) {
  TScriptedServer server(TServerScript::Answer, HttpResponse("x"));
  TmyOutlineItem* watched = AddItem(server.Url());
  TmyOutlineItem* unwatched = AddItem(server.Url());
  watched->ViewerCount = 1;
  Retrieve(watched);
  Retrieve(unwatched);
  // The list holds the item with a viewer exactly once and the other one not at all.
  EXPECT_EQ(Owner.Refreshed, std::vector<TmyOutlineItem*>{watched});
}

// The retrieval repeats by itself until an answer differs, then leaves the list and reports it.
// Both pages have the same length, so the change has to be found in the content.
TEST_F(RetrievalTest, UntilChangedRetriesUntilThePageChanges) {
  const QByteArray same = HttpResponse("<p>same</p>");
  TScriptedServer server;
  server.Responses = {same, same, same, HttpResponse("<p>new!</p>")};
  TmyOutlineItem* item = AddItem(server.Url());
  item->Title = "Watched";
  Retrieve(item);  // the copy to compare with
  Owner.Commands.PopupItemIndex = LineOf(item);
  Owner.Retrieval.RetrieveUntilChanged(Owner.Commands.PopupItemIndex);
  EXPECT_EQ(Owner.Status.Caption(), " Retrieve until changed: " + item->Path);
  ASSERT_TRUE(WaitFor([&] { return !Home.Dialogs().Texts("information").isEmpty(); }));
  EXPECT_EQ(Home.Dialogs().Texts("information"), QStringList("Item \"Watched\" has changed."));
  // One request for the first copy, two that brought the same page and one that brought the new
  // one.
  EXPECT_EQ(server.Requests.size(), 4u);
  EXPECT_FALSE(Owner.Retrieval.Scheduler->IsUntilChanged(item));
  EXPECT_TRUE(item->Changed);
  // Nothing retrieves it again.
  WaitFor([] { return false; }, 200);
  EXPECT_EQ(server.Requests.size(), 4u);
  EXPECT_FALSE(Owner.Retrieval.Scheduler->IsQueued(item));
}

TEST_F(RetrievalTest, AFailedUntilChangedRetrievalIsRetried) {
  quint16 port = 0;
  {
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    port = closed.serverPort();
  }
  TmyOutlineItem* item = AddItem("http://127.0.0.1:" + QString::number(port) + "/");
  Owner.Retrieval.Scheduler->AddUntilChanged(item);
  // Three errors from one call show that a failure leads to another try and does not end the
  // watch.
  EXPECT_TRUE(WaitFor([&] { return Owner.Captions.count(" Connect error 111 with 127.0.0.1.") >= 3; }));
  // Taking the item off the list does not have to end a retrieval that is under way or queued, so
  // the next line waits until both are over.
  Owner.Retrieval.Scheduler->RemoveUntilChanged(item);
  EXPECT_TRUE(WaitFor([&] { return !item->Retrieving && !Owner.Retrieval.Scheduler->IsQueued(item); }));
}

// Failures are tried again, but a stop by the user has to be final: the item leaves the list and
// is not queued once more.
TEST_F(RetrievalTest, StoppingAnUntilChangedRetrievalTakesItOffTheList) {
  TScriptedServer server(TServerScript::NeverAnswer);
  TmyOutlineItem* item = AddItem(server.Url());
  Owner.Commands.PopupItemIndex = LineOf(item);
  Owner.Retrieval.RetrieveUntilChanged(Owner.Commands.PopupItemIndex);
  ASSERT_TRUE(item->Retrieving);
  Owner.Retrieval.StopRetrieving(Owner.Commands.PopupItemIndex);
  EXPECT_FALSE(item->Retrieving);
  EXPECT_EQ(item->ResultCode, 2);
  EXPECT_FALSE(Owner.Retrieval.Scheduler->IsUntilChanged(item));
  EXPECT_FALSE(Owner.Retrieval.Scheduler->IsQueued(item));
}
