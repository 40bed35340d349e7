// What is taken of a server's answer: only HTTP responses, and their bodies decoded within the limit.
#include "retrieval/responsedecode.h"

#include <gtest/gtest.h>

#include "compress_fixture.h"

namespace {

constexpr qint64 Limit = 2000000;

TDecodedResponse Decode(const QByteArray& Received, qint64 Within = Limit) {
  const TResponseHead head = ReadResponseHead(Received);
  EXPECT_EQ(head.Outcome, TRetrievalOutcome::NoFailure) << head.Reason.toStdString();
  return DecodeResponse(Received, head, Within);
}

QByteArray Coded(const QByteArray& Lines, const QByteArray& Body) {
  return "HTTP/1.1 200 OK\r\nDate: d\r\n" + Lines + "Content-Type: text/html\r\n\r\n" + Body;
}

QByteArray Text(int Size) {
  QByteArray text;
  for (int i = 0; text.size() < Size; ++i) text += "<p>line " + QByteArray::number(i) + "</p>\n";
  return text.left(Size);
}

}  // namespace

TEST(ResponseHead, OnlyAStatusLineAndAWholeHeaderMakeAResponse) {
  const struct {
    const char* Name;
    QByteArray Received;
    const char* Reason;  // empty: a response
    qsizetype BodyStart;
  } cases[] = {
      {"zero bytes", QByteArray(5000, '\0'), "It does not begin with a status line.", 0},
      {"a page without a status line", "<html><body>hi</body></html>",
       "It does not begin with a status line.", 0},
      {"lower case", "http/1.0 200 OK\r\n\r\n", "It does not begin with a status line.", 0},
      {"no digit", "HTTP/x 200 OK\r\n\r\n", "It does not begin with a status line.", 0},
      {"no code", "HTTP/1.1 OK\r\n\r\n", "Its status line has no status code.", 0},
      {"a status line of 1 MB", "HTTP/1.0 200 " + QByteArray(1 << 20, 'x') + "\r\n\r\n",
       "Its status line is longer than 8192 bytes.", 0},
      {"closed inside the header", "HTTP/1.0 200 OK\r\nServer: x\r\n", "It ended inside its header.", 0},
      {"closed inside the status line", "HTTP/1.0 200 O", "It ended inside its header.", 0},
      {"closed on the blank line's CR", "HTTP/1.0 200 OK\r\n\r", "It ended inside its header.", 0},
      {"CR LF lines", "HTTP/1.0 200 OK\r\nA: b\r\n\r\nbody", "", 25},
      {"LF lines", "HTTP/1.0 200 OK\nA: b\n\nbody", "", 22},
      {"mixed lines", "HTTP/1.0 200 OK\r\nA: b\n\r\nbody", "", 24},
      {"a version of one digit", "HTTP/2 204\r\n\r\n", "", 14},
      {"no header lines, no body", "HTTP/1.0 304 Not Modified\r\n\r\n", "", 29},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TResponseHead head = ReadResponseHead(c.Received);
    if (*c.Reason) {
      EXPECT_EQ(head.Outcome, TRetrievalOutcome::NotHTTP);
      EXPECT_EQ(head.Reason, c.Reason);
    } else {
      EXPECT_EQ(head.Outcome, TRetrievalOutcome::NoFailure) << head.Reason.toStdString();
      EXPECT_EQ(head.BodyStart, c.BodyStart);
    }
  }
}

TEST(DecodeResponse, CodedBodiesAreStoredAsTheServerMeantThem) {
  const QByteArray page = Text(30000);
  const QByteArray gzip = Compressed(page, TCompression::Gzip);
  const QByteArray decodedGzip =
      "HTTP/1.1 200 OK\r\nDate: d\r\nX-Pagemole-Decoded: gzip\r\nContent-Length: 30000\r\n"
      "Content-Type: text/html\r\n\r\n" +
      page;
  const struct {
    const char* Name;
    QByteArray Received;
    QByteArray Stored;
  } cases[] = {
      {"gzip, its length replaced",
       Coded("Content-Encoding: gzip\r\nContent-Length: " + QByteArray::number(gzip.size()) + "\r\n", gzip),
       decodedGzip},
      {"gzip, a length added", Coded("Content-Encoding: gzip\r\n", gzip),
       "HTTP/1.1 200 OK\r\nDate: d\r\nX-Pagemole-Decoded: gzip\r\nContent-Type: text/html\r\nContent-Length: "
       "30000\r\n\r\n" +
           page},
      {"x-gzip in capitals", Coded("CONTENT-ENCODING:  X-GZIP \r\n", gzip),
       Coded("X-Pagemole-Decoded: X-GZIP\r\n", page)
           .replace("\r\n\r\n", "\r\nContent-Length: 30000\r\n\r\n")},
      {"two gzip members",
       Coded("Content-Encoding: gzip\r\n",
             Compressed("<p>one", TCompression::Gzip) + Compressed("</p>", TCompression::Gzip)),
       Coded("X-Pagemole-Decoded: gzip\r\n", "<p>one</p>")
           .replace("\r\n\r\n", "\r\nContent-Length: 10\r\n\r\n")},
      {"deflate with its wrapper",
       Coded("Content-Encoding: deflate\r\n", Compressed(page, TCompression::Zlib)),
       Coded("X-Pagemole-Decoded: deflate\r\n", page)
           .replace("\r\n\r\n", "\r\nContent-Length: 30000\r\n\r\n")},
      {"bare deflate", Coded("Content-Encoding: deflate\r\n", Compressed(page, TCompression::Deflate)),
       Coded("X-Pagemole-Decoded: deflate\r\n", page)
           .replace("\r\n\r\n", "\r\nContent-Length: 30000\r\n\r\n")},
      {"chunked", Coded("Transfer-Encoding: chunked\r\n", "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n"),
       Coded("X-Pagemole-Decoded: chunked\r\n", "hello world")
           .replace("\r\n\r\n", "\r\nContent-Length: 11\r\n\r\n")},
      {"chunked with extensions, capitals, LF lines and a trailer",
       "HTTP/1.1 200 OK\nTransfer-Encoding: Chunked\n\n00A;name=x\n0123456789\nb \r\n0123456789a\r\n0\nX-T: "
       "1\n\nafter",
       "HTTP/1.1 200 OK\nX-Pagemole-Decoded: Chunked\nContent-Length: 21\n\n01234567890123456789a"},
      {"chunked gzip",
       Coded("Content-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n",
             QByteArray::number(gzip.size(), 16) + "\r\n" + gzip + "\r\n0\r\n\r\n"),
       Coded("X-Pagemole-Decoded: gzip\r\nX-Pagemole-Decoded: chunked\r\n", page)
           .replace("\r\n\r\n", "\r\nContent-Length: 30000\r\n\r\n")},
      {"gzip over deflate",
       Coded("Content-Encoding: deflate, gzip\r\n",
             Compressed(Compressed("<p>twice</p>", TCompression::Zlib), TCompression::Gzip)),
       Coded("X-Pagemole-Decoded: deflate, gzip\r\n", "<p>twice</p>")
           .replace("\r\n\r\n", "\r\nContent-Length: 12\r\n\r\n")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TDecodedResponse decoded = Decode(c.Received);
    EXPECT_EQ(decoded.Outcome, TRetrievalOutcome::NoFailure) << decoded.Reason.toStdString();
    EXPECT_EQ(decoded.Response, c.Stored);
    // What was stored needs no second decoding.
    EXPECT_EQ(Decode(decoded.Response).Response, decoded.Response);
  }
}

TEST(DecodeResponse, WhatIsNotCodedOrHasNoBodyStaysByteForByte) {
  const QByteArray gzip = Compressed("<p>x</p>", TCompression::Gzip);
  for (const QByteArray& received : {
           Coded("", "<p>plain</p>"),
           Coded("Content-Encoding: identity\r\n", "<p>plain</p>"),
           Coded("Content-Encoding: br\r\n", "\x1b\x03\x00"),  // a coding we do not know is kept as it came
           Coded("Content-Encoding: gzip\r\nContent-Length: 0\r\n", ""),
           QByteArray(
               "HTTP/1.1 304 Not Modified\r\nContent-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n"),
           QByteArray("HTTP/1.1 204 No Content\r\nContent-Encoding: gzip\r\n\r\nnot gzip"),
           QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n") + gzip,
       }) {
    SCOPED_TRACE(received.toStdString());
    const TDecodedResponse decoded = Decode(received);
    EXPECT_EQ(decoded.Outcome, TRetrievalOutcome::NoFailure);
    EXPECT_EQ(decoded.Response, received);
  }
}

TEST(DecodeResponse, DamagedBodiesAndBombsAreRefusedWithTheirReason) {
  const QByteArray page = Text(30000);
  const QByteArray gzip = Compressed(page, TCompression::Gzip);
  QByteArray flipped = gzip;
  flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x55);
  // 1000-fold: 2 MB of zeros in about 2 KB.
  const QByteArray bomb = Compressed(QByteArray(2000000, '\0'), TCompression::Gzip);
  const qint64 exact = Coded("X-Pagemole-Decoded: gzip\r\nContent-Length: 30000\r\n", page).size();
  const struct {
    const char* Name;
    QByteArray Received;
    qint64 Within;
    TRetrievalOutcome Outcome;
    QString Reason;
  } cases[] = {
      {"gzip cut short", Coded("Content-Encoding: gzip\r\n", gzip.left(gzip.size() / 2)), Limit,
       TRetrievalOutcome::BodyDamaged, "The gzip stream is cut short."},
      {"gzip without its trailer", Coded("Content-Encoding: gzip\r\n", gzip.chopped(4)), Limit,
       TRetrievalOutcome::BodyDamaged, "The gzip stream is cut short."},
      {"gzip with a byte flipped", Coded("Content-Encoding: gzip\r\n", flipped), Limit,
       TRetrievalOutcome::BodyDamaged, "The gzip stream is damaged."},
      {"not gzip at all", Coded("Content-Encoding: gzip\r\n", "<p>plain</p>"), Limit,
       TRetrievalOutcome::BodyDamaged, "The gzip stream is damaged."},
      {"deflate cut short",
       Coded("Content-Encoding: deflate\r\n", Compressed(page, TCompression::Deflate).left(100)), Limit,
       TRetrievalOutcome::BodyDamaged, "The deflate stream is cut short."},
      {"a chunk size of 2^64-1",
       Coded("Transfer-Encoding: chunked\r\n", "ffffffffffffffff\r\nabc\r\n0\r\n\r\n"), Limit,
       TRetrievalOutcome::BodyDamaged, "Its chunked framing is broken."},
      {"no final chunk", Coded("Transfer-Encoding: chunked\r\n", "5\r\nhello\r\n"), Limit,
       TRetrievalOutcome::BodyDamaged, "Its chunked framing is broken."},
      {"a chunk cut short", Coded("Transfer-Encoding: chunked\r\n", "50\r\nhello"), Limit,
       TRetrievalOutcome::BodyDamaged, "Its chunked framing is broken."},
      {"a size that is no number", Coded("Transfer-Encoding: chunked\r\n", "5x\r\nhello\r\n0\r\n\r\n"), Limit,
       TRetrievalOutcome::BodyDamaged, "Its chunked framing is broken."},
      {"a chunk longer than its size", Coded("Transfer-Encoding: chunked\r\n", "3\r\nhello\r\n0\r\n\r\n"),
       Limit, TRetrievalOutcome::BodyDamaged, "Its chunked framing is broken."},
      {"an empty chunked body", Coded("Transfer-Encoding: chunked\r\n", ""), Limit,
       TRetrievalOutcome::BodyDamaged, "Its chunked framing is broken."},
      {"a gzip bomb", Coded("Content-Encoding: gzip\r\n", bomb), Limit, TRetrievalOutcome::NoMemory,
       "The page is bigger than 2000000 bytes."},
      {"decoded one byte past the limit", Coded("Content-Encoding: gzip\r\n", gzip), exact - 1,
       TRetrievalOutcome::NoMemory, PageTooLargeReason(exact - 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TDecodedResponse decoded = Decode(c.Received, c.Within);
    EXPECT_EQ(decoded.Outcome, c.Outcome);
    EXPECT_EQ(decoded.Reason, c.Reason);
    EXPECT_TRUE(decoded.Response.isEmpty());
  }
  EXPECT_EQ(Decode(Coded("Content-Encoding: gzip\r\n", gzip), exact).Outcome, TRetrievalOutcome::NoFailure);
}
