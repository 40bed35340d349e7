/*
 * Checks how TIniFile reads keys with a default to fall back on, and what its writes leave in the
 * file. The expected text is compared byte for byte, so line ends and blank lines count.
 */
#include "app/inifile.h"

#include <gtest/gtest.h>

#include "testsupport.h"

TEST(IniFile, ReadsLikeAPrivateProfile) {
  TTestHome home(false);
  const QString name = home.Path("x.ini");
  WriteFileBytes(name,
                 "; kept comment\r\n[Outline]\r\nItemSize = 4 \r\nDoubleClick=12abc\r\nShowTools=-3\r\n"
                 "Empty=\r\n[Proxies]\r\nhostHTTP=  proxy.local \r\nportHTTP=99999\r\n");
  const TIniFile ini(name);
  // Section and key match in any case, and the spaces around the equals sign and the value are
  // dropped.
  EXPECT_EQ(ini.ReadInteger("OUTLINE", "itemsize", 2), 4);
  // Reading stops at the first character that is no digit, so 12abc gives 12.
  EXPECT_EQ(ini.ReadInteger("Outline", "DoubleClick", 0), 12);
  EXPECT_EQ(ini.ReadInteger("Outline", "ShowTools", 0), -3);
  // An empty value gives the default, just as a missing key does.
  EXPECT_EQ(ini.ReadInteger("Outline", "Empty", 7), 7);
  EXPECT_EQ(ini.ReadInteger("Outline", "Missing", 7), 7);
  EXPECT_EQ(ini.ReadInteger("Proxies", "ItemSize", 9), 9) << "keys belong to their own section";
  EXPECT_EQ(ini.ReadString("proxies", "HOSTHTTP", "x"), "proxy.local");
  EXPECT_EQ(ini.ReadInteger("Proxies", "portHTTP", 0), 99999);
}

TEST(IniFile, WritesKeepOtherLinesAndReplaceTheFileWhole) {
  TTestHome home(false);
  const QString name = home.Path("x.ini");
  WriteFileBytes(name, "; kept comment\r\n[Outline]\r\nItemSize=4\r\n\r\n[Other]\r\nA=1\r\n");
  TIniFile ini(name);
  // The replaced line takes the key's spelling from this call, hence ITEMSIZE in the result.
  ASSERT_TRUE(ini.WriteInteger("outline", "ITEMSIZE", 5));
  // A new key joins the end of its section, before the blank line that separates the next one.
  ASSERT_TRUE(ini.WriteString("Outline", "ShowTools", "1"));
  ASSERT_TRUE(ini.WriteString("New", "Key", "v"));
  EXPECT_EQ(ReadFileBytes(name),
            "; kept comment\r\n[Outline]\r\nITEMSIZE=5\r\nShowTools=1\r\n\r\n[Other]\r\nA=1\r\n\r\n[New]\r\n"
            "Key=v\r\n");
  // A second object reads the file again, which proves the value reached the disk.
  EXPECT_EQ(TIniFile(name).ReadInteger("Outline", "ShowTools", 0), 1);
}

TEST(IniFile, WriteFailsWhereTheFolderIsMissing) {
  TTestHome home(false);
  TIniFile ini(home.Path("no/such/folder/x.ini"));
  EXPECT_FALSE(ini.WriteString("A", "B", "C"));
}
