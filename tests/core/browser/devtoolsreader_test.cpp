/*
 * Tests the reader that turns the byte stream of a DevTools pipe into messages. Feed takes pieces
 * of any size, keeps an unfinished message for the next call, and returns the messages completed
 * so far together with a Fault text. The tests cover the splitting, the bound on a message's size,
 * and the faults after which a reader stops for good.
 */
#include "browser/devtoolsreader.h"

#include <gtest/gtest.h>

namespace {

// Gathers the messages of all the pieces in order. Fault is written anew at each piece, so it ends
// up with what the last Feed returned.
std::vector<TDevToolsMessage> FeedAll(TDevToolsReader& Reader, const QList<QByteArray>& Pieces,
                                      QString* Fault = nullptr) {
  std::vector<TDevToolsMessage> messages;
  for (const QByteArray& piece : Pieces) {
    TDevToolsReader::TRead read = Reader.Feed(piece);
    messages.insert(messages.end(), read.Messages.begin(), read.Messages.end());
    if (Fault) *Fault = read.Fault;
  }
  return messages;
}

}  // namespace

TEST(DevToolsReader, SplitsAtNulBytesAcrossAnyPieces) {
  const QByteArray stream =
      QByteArray(R"({"id":7,"result":{"targetId":"T1"}})") + '\0' +
      R"({"method":"Page.lifecycleEvent","params":{"name":"load"},"sessionId":"S1"})" + '\0' +
      R"({"id":8,"error":{"code":-32000,"message":"No target with given id"},"sessionId":"S1"})" + '\0';
  // Whole, byte by byte, and cut inside a message and right after a NUL.
  const QList<QList<QByteArray>> cuts = {{stream}, {stream.left(20), stream.mid(20, 17), stream.mid(37)}, {}};
  // The first message has 35 bytes, so the second size is 36: the first piece ends right after its
  // NUL, and later cuts fall wherever they may. Size 1 cuts at every byte.
  for (qsizetype size : {qsizetype(1), stream.indexOf('\0') + 1}) {
    QList<QByteArray> pieces;
    for (qsizetype at = 0; at < stream.size(); at += size) pieces << stream.mid(at, size);
    TDevToolsReader reader(1000);
    QString fault;
    const std::vector<TDevToolsMessage> messages = FeedAll(reader, pieces, &fault);
    ASSERT_EQ(messages.size(), 3u) << size;
    EXPECT_TRUE(fault.isEmpty());
    EXPECT_EQ(messages[0].Id, 7);
    EXPECT_EQ(messages[0].Body.value("targetId").toString(), "T1");
    EXPECT_TRUE(messages[0].SessionId.isEmpty());
    // An event carries no id and is given as 0. Its Body holds the params, where that of a reply
    // holds the result.
    EXPECT_EQ(messages[1].Id, 0);
    EXPECT_EQ(messages[1].Method, "Page.lifecycleEvent");
    EXPECT_EQ(messages[1].SessionId, "S1");
    EXPECT_EQ(messages[1].Body.value("name").toString(), "load");
    EXPECT_EQ(messages[2].Id, 8);
    // Only the message text of the error is kept here, not its code.
    EXPECT_EQ(messages[2].Error, "No target with given id");
  }
}

// The id stands within the first piece of 64 bytes, so it is known before the second piece passes
// the bound of 100. The reply is still reported, marked TooLarge, and whoever waits for id 12 gets
// an answer. The rest is dropped up to the NUL, after which id 13 is read as usual.
TEST(DevToolsReader, SkipsAnOversizedReplyUnreadAndGoesOn) {
  TDevToolsReader reader(100);
  const QByteArray huge =
      R"({"id":12,"result":{"outerHTML":")" + QByteArray(5000, 'x') + R"("},"sessionId":"S"})";
  QList<QByteArray> pieces;
  for (qsizetype at = 0; at < huge.size(); at += 64) pieces << huge.mid(at, 64);
  pieces << QByteArray(1, '\0') + R"({"id":13,"result":{}})" + '\0';
  QString fault;
  const std::vector<TDevToolsMessage> messages = FeedAll(reader, pieces, &fault);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_TRUE(fault.isEmpty());
  EXPECT_EQ(messages[0].Id, 12);
  EXPECT_TRUE(messages[0].TooLarge);
  EXPECT_EQ(messages[1].Id, 13);
  EXPECT_FALSE(messages[1].TooLarge);
}

TEST(DevToolsReader, EndsAtWhatNoBrowserSends) {
  struct TCase {
    QByteArray Bytes;
    const char* Fault;
  };
  const TCase cases[] = {
      {QByteArray("not json") + '\0', "it sent a message that is not a JSON object"},
      {QByteArray("[1,2]") + '\0', "it sent a message that is not a JSON object"},
      {QByteArray(R"({"params":{}})") + '\0', "it sent a message that is neither a reply nor an event"},
      {QByteArray(R"({"id":-3,"result":{}})") + '\0', "it sent a reply without a valid id"},
      {QByteArray(R"({"id":"7","result":{}})") + '\0', "it sent a reply without a valid id"},
      // An oversized event, or anything oversized without an id in front, cannot be skipped.
      {R"({"method":"Network.dataReceived","params":{"x":")" + QByteArray(300, 'y'),
       "it sent a message of more than 100 bytes"},
      {QByteArray(300, 'z'), "it sent a message of more than 100 bytes"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Bytes.left(40).constData());
    // A fresh reader for each case, because one that has met a fault reads nothing more.
    TDevToolsReader reader(100);
    // A good message before the fault still counts; nothing after it is read.
    const TDevToolsReader::TRead read = reader.Feed(QByteArray(R"({"id":1,"result":{}})") + '\0' + c.Bytes +
                                                    R"({"id":2,"result":{}})" + '\0');
    ASSERT_EQ(read.Messages.size(), 1u);
    EXPECT_EQ(read.Messages[0].Id, 1);
    EXPECT_EQ(read.Fault, c.Fault);
    // The fault outlasts the call: id 2 in the same piece was ignored, and so is a good message in
    // a later one.
    EXPECT_EQ(reader.Feed(QByteArray(R"({"id":3,"result":{}})") + '\0').Messages.size(), 0u);
  }
}

// The bound is told in millions of bytes, 9000000 as 9 MB. Eight pieces of 1048576 bytes make
// 8388608 and still fit; the ninth makes 9437184 and brings the fault. The loop stops at ten, so a
// missing fault fails the test instead of running on.
TEST(DevToolsReader, NamesItsBoundInMegabytes) {
  TDevToolsReader reader(9000000);
  const QByteArray piece(1 << 20, 'a');
  QString fault;
  for (int i = 0; i < 10 && fault.isEmpty(); ++i) fault = reader.Feed(piece).Fault;
  EXPECT_EQ(fault, "it sent a message of more than 9 MB");
}
