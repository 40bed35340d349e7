// Which answers are bot checks standing in for the page.
#include "retrieval/botwall.h"

#include <gtest/gtest.h>

#include <set>

namespace {

QByteArray Answer(int Code, const QByteArray& Header, const QByteArray& Body) {
  return "HTTP/1.1 " + QByteArray::number(Code) + " Whatever\r\nServer: s\r\n" + Header +
         "Content-Type: text/html\r\n\r\n" + Body;
}

}  // namespace

// One case for every sign of the table: a wall that carries that sign and no other.
TEST(BotWall, EachSignMakesAWallOfAnAnswerWithAWallsStatus) {
  const struct {
    const char* Sign;
    QByteArray Header;
    QByteArray Body;
  } cases[] = {
      {"cf-mitigated: challenge", "CF-Mitigated: Challenge\r\n", "<p>one moment</p>"},
      {"Just a moment...", "", "<html><head><TITLE>\n  Just a moment...</TITLE></head></html>"},
      {"Attention Required!", "", "<title>Attention Required! | Example Shop</title>"},
      {"Access denied", "", "<title lang=en>Access Denied</title><h1>Access Denied</h1>"},
      {"captcha", "", "<p>Please verify</p><div><form id=\"Hcaptcha-Form\" method=post></form>"},
  };
  std::set<std::string> covered;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Sign);
    for (const int code : BotWallStatuses) {
      const TBotSign* sign = BotWallSign(Answer(code, c.Header, c.Body));
      ASSERT_NE(sign, nullptr) << code;
      EXPECT_STREQ(sign->Text, c.Sign);
    }
    // The page itself, however it looks, is never a wall.
    EXPECT_EQ(BotWallSign(Answer(200, c.Header, c.Body)), nullptr);
    EXPECT_EQ(BotWallSign(Answer(404, c.Header, c.Body)), nullptr);
    covered.insert(c.Sign);
  }
  for (const TBotSign& sign : BotWallSigns) EXPECT_TRUE(covered.count(sign.Text)) << sign.Text;
  // A captcha script counts as a form does.
  EXPECT_NE(BotWallSign(Answer(429, "", "<script src=\"https://www.google.com/recaptcha/api.js\"></script>")),
            nullptr);
}

TEST(BotWall, AnErrorPageWithoutASignIsNoWall) {
  for (const QByteArray& body : {
           QByteArray("<title>Service Unavailable</title><p>Just a moment...</p>"),
           QByteArray("<title>Maintenance</title><formula id=captcha></formula><p>captcha</p>"),
           QByteArray("<form action=/login><input name=captcha></form>"),  // the input is no form
           QByteArray("<script>var captcha = 1;</script>"),
           QByteArray("<title>Just a moment..."),  // a title never closed
           QByteArray("<form id=captcha"),         // nor a tag
       }) {
    SCOPED_TRACE(body.toStdString());
    EXPECT_EQ(BotWallSign(Answer(503, "cf-mitigated: managed\r\n", body)), nullptr);
  }
  EXPECT_EQ(BotWallSign("<title>Just a moment...</title>"), nullptr);  // no status line at all
}
