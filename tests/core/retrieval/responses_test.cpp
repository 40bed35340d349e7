// The web as it answers, over real sockets: a deadline for every retrieval, only HTTP responses stored,
// coded bodies stored decoded, and bot walls kept out of the history.
#include <QFile>

#include "app/httpstatus.h"
#include "cache/cachefile.h"
#include "compress_fixture.h"
#include "retrieval_fixture.h"

namespace {

QByteArray Coded(const QByteArray& Lines, const QByteArray& Body) {
  return "HTTP/1.1 200 OK\r\nDate: d\r\n" + Lines + "Content-Type: text/html\r\n\r\n" + Body;
}

QByteArray Decoded(const QByteArray& Lines, const QByteArray& Body) {
  return "HTTP/1.1 200 OK\r\nDate: d\r\n" + Lines +
         "Content-Type: text/html\r\nContent-Length: " + QByteArray::number(Body.size()) + "\r\n\r\n" + Body;
}

QByteArray Page(int Lines) {
  QByteArray page = "<html><body>";
  for (int i = 0; i < Lines; ++i) page += "<p>story " + QByteArray::number(i) + "</p>\n";
  return page + "</body></html>";
}

}  // namespace

TEST_F(RetrievalTest, ATricklingServerEndsAtTheDeadlineAndFreesItsSlot) {
  Settings.MaxSeconds = 5;
  Settings.TimeoutSeconds = 3;
  TScriptedServer server(TServerScript::Drip, HttpResponse(Page(1000)));
  TmyOutlineItem* item = AddItem(server.Url());
  item->Data = "old copy";
  item->DataSize = 8;
  RetrieveItem(item);
  ASSERT_TRUE(WaitFor([&] { return item->BytesRead > 20; }));
  // Each byte is progress, so silence never ends it: two seconds at a time stay within the silence limit.
  Home.Clock().AdvanceSeconds(2);
  const qint32 before = item->BytesRead;
  ASSERT_TRUE(WaitFor([&] { return item->BytesRead > before + 20; }));
  Home.Clock().AdvanceSeconds(2);
  WaitFor([] { return false; }, 600);
  EXPECT_TRUE(item->Retrieving);
  Home.Clock().AdvanceSeconds(1);
  ASSERT_TRUE(WaitFor([&] { return !item->Retrieving; }));
  EXPECT_EQ(item->Outcome(), TRetrievalOutcome::TimedOut);
  EXPECT_EQ(item->ResultReason, "The page took longer than 5 seconds.");
  EXPECT_EQ(item->Data, "old copy");
  EXPECT_EQ(Owner.Status.Caption(),
            " Ran out of time with the server. The page took longer than 5 seconds.    " + item->Path);
  EXPECT_EQ(Owner.Retrieval.Scheduler->SlotsInUse(), 0);
  EXPECT_TRUE(WaitFor([&] { return server.Open == 0; }));
}

TEST_F(RetrievalTest, TheDeadlineCountsFromTheStartThroughEveryRedirect) {
  Settings.MaxSeconds = 5;
  Settings.TimeoutSeconds = 0;
  TScriptedServer hop(TServerScript::Answer);
  TScriptedServer silent(TServerScript::NeverAnswer);
  hop.Response = "HTTP/1.0 302 Found\r\nLocation: " + silent.Url("/x").toLatin1() + "\r\n\r\n";
  TmyOutlineItem* item = AddItem(hop.Url());
  RetrieveItem(item);
  ASSERT_TRUE(WaitFor([&] { return hop.Requests.size() == 1; }));
  Home.Clock().AdvanceSeconds(4);
  ASSERT_TRUE(
      WaitFor([&] { return silent.Requests.size() == 1 && silent.Requests[0].endsWith("\r\n\r\n"); }));
  EXPECT_TRUE(item->Retrieving);
  Home.Clock().AdvanceSeconds(1);
  ASSERT_TRUE(WaitFor([&] { return !item->Retrieving; }));
  EXPECT_EQ(item->ResultReason, "The page took longer than 5 seconds.");
}

TEST_F(RetrievalTest, CodedBodiesAreStoredAsText) {
  const QByteArray page = Page(2000);
  const QByteArray gzip = Compressed(page, TCompression::Gzip);
  const struct {
    const char* Name;
    QByteArray Response;
    QByteArray Stored;
  } cases[] = {
      {"gzip", Coded("Content-Encoding: gzip\r\n", gzip), Decoded("X-Pagemole-Decoded: gzip\r\n", page)},
      {"deflate", Coded("Content-Encoding: deflate\r\n", Compressed(page, TCompression::Zlib)),
       Decoded("X-Pagemole-Decoded: deflate\r\n", page)},
      {"bare deflate", Coded("Content-Encoding: deflate\r\n", Compressed(page, TCompression::Deflate)),
       Decoded("X-Pagemole-Decoded: deflate\r\n", page)},
      {"chunked", Coded("Transfer-Encoding: chunked\r\n", "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n"),
       Decoded("X-Pagemole-Decoded: chunked\r\n", "hello world")},
      {"chunked gzip",
       Coded("Transfer-Encoding: chunked\r\nContent-Encoding: gzip\r\n",
             "10\r\n" + gzip.left(16) + "\r\n" + QByteArray::number(gzip.size() - 16, 16) + "\r\n" +
                 gzip.mid(16) + "\r\n0\r\n\r\n"),
       Decoded("X-Pagemole-Decoded: chunked\r\nX-Pagemole-Decoded: gzip\r\n", page)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TScriptedServer server(TServerScript::Answer, c.Response);
    TmyOutlineItem* item = AddItem(server.Url());
    Retrieve(item);
    EXPECT_EQ(item->Outcome(), TRetrievalOutcome::NoFailure) << item->ResultReason.toStdString();
    EXPECT_EQ(item->Data, c.Stored);
    EXPECT_EQ(ReadFileBytes(CacheFileName(item)), c.Stored);
    EXPECT_EQ(item->BytesRead, c.Response.size());
  }
}

TEST_F(RetrievalTest, WhatIsNoPageStoresNothingAndSaysWhy) {
  const QByteArray previous = HttpResponse("<p>previous</p>");
  const QByteArray gzip = Compressed(Page(2000), TCompression::Gzip);
  const struct {
    const char* Name;
    QByteArray Response;
    TRetrievalOutcome Outcome;
    const char* Reason;
  } cases[] = {
      {"5000 zero bytes", QByteArray(5000, '\0'), TRetrievalOutcome::NotHTTP,
       "It does not begin with a status line."},
      {"a page without a status line", "<html><body>hello</body></html>", TRetrievalOutcome::NotHTTP,
       "It does not begin with a status line."},
      {"a header that never ends", "HTTP/1.0 200 OK\r\nServer: s\r\nContent-Type: text/html\r\n",
       TRetrievalOutcome::NotHTTP, "It ended inside its header."},
      {"a status line of 1 MB", "HTTP/1.0 200 " + QByteArray(1 << 20, 'x') + "\r\n\r\n",
       TRetrievalOutcome::NotHTTP, "Its status line is longer than 8192 bytes."},
      {"a gzip bomb",
       Coded("Content-Encoding: gzip\r\n", Compressed(QByteArray(3000000, ' '), TCompression::Gzip)),
       TRetrievalOutcome::NoMemory, "The page is bigger than 2000000 bytes."},
      {"a damaged gzip stream", Coded("Content-Encoding: gzip\r\n", gzip.left(gzip.size() - 100)),
       TRetrievalOutcome::BodyDamaged, "The gzip stream is cut short."},
      {"a chunk size of 2^64-1",
       Coded("Transfer-Encoding: chunked\r\n", "ffffffffffffffff\r\nabc\r\n0\r\n\r\n"),
       TRetrievalOutcome::BodyDamaged, "Its chunked framing is broken."},
      {"no final chunk", Coded("Transfer-Encoding: chunked\r\n", "5\r\nhello\r\n"),
       TRetrievalOutcome::BodyDamaged, "Its chunked framing is broken."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TScriptedServer server(TServerScript::Answer, c.Response);
    TmyOutlineItem* item = AddItem(server.Url());
    item->Data = previous;
    item->DataSize = static_cast<qint32>(previous.size());
    Retrieve(item);
    EXPECT_EQ(item->Outcome(), c.Outcome);
    EXPECT_EQ(item->ResultReason, c.Reason);
    EXPECT_EQ(item->Data, previous);
    EXPECT_FALSE(QFile::exists(CacheFileName(item)));
    EXPECT_EQ(Owner.Status.Caption(), " " + RetrievalErrorText(c.Outcome, c.Reason) + "    " + item->Path);
    EXPECT_EQ(Owner.Retrieval.Scheduler->SlotsInUse(), 0);
  }
}

TEST_F(RetrievalTest, ABotCheckAfterAGoodCopyKeepsTheGoodCopy) {
  const QByteArray good = HttpResponse(Page(10));
  // A challenge of nearly 2 MB, sent compressed, and a short one that only its header names.
  const QByteArray challenge = "<!DOCTYPE html><html><head><title>Just a moment...</title></head><body>" +
                               QByteArray(1900000, ' ') + "</body></html>";
  TScriptedServer server;
  server.Responses = {good,
                      "HTTP/1.1 503 Service Unavailable\r\nContent-Encoding: gzip\r\n\r\n" +
                          Compressed(challenge, TCompression::Gzip),
                      "HTTP/1.1 403 Forbidden\r\ncf-mitigated: challenge\r\n\r\n<p>wait</p>", good};
  TmyOutlineItem* item = AddItem(server.Url("/shop"));
  Retrieve(item);
  ASSERT_EQ(item->Data, good);
  const TDateTime changed = item->LastChanged;
  for (int wallNumber = 1; wallNumber <= 2; ++wallNumber) {
    SCOPED_TRACE(wallNumber);
    Home.Clock().AdvanceSeconds(60);
    Retrieve(item);
    EXPECT_EQ(item->Outcome(), TRetrievalOutcome::BotCheck);
    EXPECT_EQ(item->Data, good);
    EXPECT_EQ(ReadFileBytes(CacheFileName(item)), good);
    EXPECT_EQ(item->LastChanged, changed);
    EXPECT_EQ(item->CompareNote,
              "not compared: the answer was a bot check, not the page; the earlier copy stays");
    EXPECT_EQ(Owner.Status.Caption(),
              " The site answered with a bot check instead of the page.    " + item->Path);
  }
  // The real page again: compared with the good copy, not with the wall.
  Home.Clock().AdvanceSeconds(60);
  Retrieve(item);
  EXPECT_EQ(item->Outcome(), TRetrievalOutcome::NoFailure);
  EXPECT_FALSE(item->Changed);
  EXPECT_EQ(item->LastChanged, changed);
}

TEST_F(RetrievalTest, AcceptCompressedAsksForGzip) {
  TScriptedServer server(TServerScript::Answer, HttpResponse("page"));
  for (const bool accept : {false, true}) {
    Settings.AcceptCompressed = accept;
    Retrieve(AddItem(server.Url("/p")));
  }
  ASSERT_EQ(server.Requests.size(), 2u);
  EXPECT_FALSE(server.Requests[0].contains("Accept-Encoding"));
  EXPECT_EQ(server.Requests[1], "GET /p HTTP/1.0\r\nHost: 127.0.0.1:" + QByteArray::number(server.Port()) +
                                    "\r\nUser-Agent: Pagemole/A51\r\nAccept-Encoding: gzip\r\n\r\n");
}
