/*
 * Checks how a rendered page is turned back into a stored HTTP response. Each test builds a main
 * response from a JSON object and raw header text, passes it to RenderedCopy with the page's HTML,
 * the seconds taken and whether it settled, and then looks at the bytes that come out. The three
 * cases differ in what is known of the server's headers: the raw text, the JSON alone, or nothing.
 */
#include "browser/renderedcopy.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include "app/httpstatus.h"

namespace {

// A literal that does not parse gives an empty object and no error, so a typo here looks like a
// response without fields.
QJsonObject Json(const char* Text) {
  return QJsonDocument::fromJson(Text).object();
}

}  // namespace

TEST(RenderedCopy, KeepsTheHeadersAsReceivedAndDescribesTheRenderedBody) {
  TMainResponse main =
      MainResponseOf(Json(R"({"status":200,"statusText":"OK","headers":{"X-Not":"used"}})"),
                     "HTTP/1.0 200 Fine\r\nServer: test/1.0\r\nContent-Type: text/html; "
                     "charset=ISO-8859-1\r\nContent-Encoding: gzip\r\nSet-Cookie: a=1\r\n"
                     "Set-Cookie: b=2\r\nContent-Length: 31\r\nTransfer-Encoding: chunked\r\n"
                     "X-Folded: one\r\n two\r\n\r\n");
  // The accented letter takes two bytes in UTF-8, so the new Content-Length is 46 for 45
  // characters.
  const QByteArray html = "<!DOCTYPE html><html><body>pr\xC3\xA9s</body></html>";
  EXPECT_EQ(RenderedCopy(main, html, 0.0871, true),
            "HTTP/1.0 200 Fine\r\nServer: test/1.0\r\nContent-Type: text/html; charset=UTF-8\r\n"
            "Set-Cookie: a=1\r\nSet-Cookie: b=2\r\nContent-Length: 46\r\nX-Folded: one\r\n two\r\n"
            "X-Pagemole-Rendered: 0.09\r\n\r\n" +
                html);
}

TEST(RenderedCopy, WithoutTheRawHeadersMakesThemFromTheResponse) {
  // As over HTTP/2: no headersText, no status text, repeated headers joined by newlines.
  const TMainResponse main = MainResponseOf(
      Json(R"({"status":404,"statusText":"","headers":{"content-type":"text/html","set-cookie":"a=1\nb=2",)"
           R"("content-encoding":"br"}})"),
      {});
  const QByteArray copy = RenderedCopy(main, "<p>gone</p>", 15, false);
  EXPECT_EQ(ParseStatusLine(copy).Code, 404);
  EXPECT_TRUE(copy.startsWith("HTTP/1.1 404\r\n")) << copy.constData();
  EXPECT_EQ(HeaderValue(copy, "Content-Type"), "text/html; charset=UTF-8");
  EXPECT_EQ(HeaderValue(copy, "Content-Length"), "11");
  EXPECT_EQ(HeaderValue(copy, "Content-Encoding"), "");
  EXPECT_EQ(HeaderValue(copy, "X-Pagemole-Rendered"), "15.00; not settled");
  // A newline left inside the value would break the header block, so each part gets a line of its
  // own.
  EXPECT_TRUE(copy.contains("\r\nset-cookie: a=1\r\nset-cookie: b=2\r\n"));
  EXPECT_TRUE(copy.endsWith("\r\n\r\n<p>gone</p>"));
}

TEST(RenderedCopy, APageWithoutAnyResponseStillGetsAStatusLine) {
  const QByteArray copy = RenderedCopy(MainResponseOf({}, {}), "<html></html>", 0.5, true);
  EXPECT_TRUE(
      copy.startsWith("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=UTF-8\r\nContent-Length: 13\r\n"))
      << copy.constData();
}
