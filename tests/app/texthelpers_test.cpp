/*
 * Checks that encoding then decoding returns credentials with colons and a space.
 */
#include <gtest/gtest.h>

#include "app/texthelpers.h"

TEST(Base64, RoundTripsCredentials) {
  const QByteArray Plain = "user:pa ss:word";
  EXPECT_EQ(Base64Decode(Base64Encode(Plain)), Plain);
}
