#include "app/texthelpers.h"

#include <gtest/gtest.h>

TEST(ShortStrings, CutAndPad) {
  EXPECT_EQ(RightStr("abc", 5), "abc");
  EXPECT_EQ(RightStr("abcdef", 2), "ef");
  EXPECT_EQ(LeftStr("abcdef", 0), "");
  EXPECT_EQ(LeftStr("abc", 9), "abc");
  EXPECT_EQ(Spaces(3), "   ");
  EXPECT_EQ(StrLength(QString(300, 'x')), 255);
  EXPECT_EQ(ShortStr(QString(300, 'x')).size(), 255);
}

TEST(Base64, EncodesAsMimeWithFill) {
  const struct {
    QByteArray Plain, Coded;
  } cases[] = {
      {"", ""}, {"a", "YQ=="}, {"ab", "YWI="}, {"abc", "YWJj"}, {"user:p=w", "dXNlcjpwPXc="},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Base64Encode(c.Plain), c.Coded) << c.Plain.constData();
    EXPECT_EQ(Base64Decode(c.Coded), c.Plain) << c.Coded.constData();
  }
}

TEST(Base64, DecodesWholeGroupsAndDropsZeroBytes) {
  // "YQ" is no whole group and is ignored; "YQ==" decodes to "a" plus two zero bytes, which go.
  EXPECT_EQ(Base64Decode("YWJjYQ"), "abc");
  // Characters outside the alphabet count as zero: "!!!!" is three zero bytes, all dropped.
  EXPECT_EQ(Base64Decode("!!!!YWJj"), "abc");
  EXPECT_EQ(Base64Decode("AAAA"), "");
}
