// Any bytes as what a server sent: the status line and the end of the header, then the body decoded
// within a limit, then the bot-wall check of what would be stored.
#include <cstdint>
#include <cstdlib>

#include "retrieval/botwall.h"
#include "retrieval/responsedecode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const QByteArray received(reinterpret_cast<const char*>(Data), qsizetype(Size));
  const TResponseHead head = ReadResponseHead(received);
  if (head.Outcome != TRetrievalOutcome::NoFailure) {
    if (head.Outcome != TRetrievalOutcome::NotHTTP || head.Reason.isEmpty()) std::abort();
    return 0;
  }
  if (head.StatusLineEnd <= 0 || head.HeaderEnd <= head.StatusLineEnd || head.BodyStart <= head.HeaderEnd ||
      head.BodyStart > received.size())
    std::abort();
  // The limit, picked by the first byte, from 64 bytes up, so that bombs meet it.
  const qint64 limit = qint64(64) << (Data[0] % 16);
  const TDecodedResponse decoded = DecodeResponse(received, head, limit);
  if (decoded.Outcome != TRetrievalOutcome::NoFailure) {
    if (decoded.Outcome != TRetrievalOutcome::BodyDamaged && decoded.Outcome != TRetrievalOutcome::NoMemory)
      std::abort();
    if (!decoded.Response.isEmpty() || decoded.Reason.isEmpty()) std::abort();
    return 0;
  }
  if (decoded.Response != received) {
    // What was decoded fits the limit, is a response itself, and needs no second decoding.
    if (decoded.Response.size() > limit) std::abort();
    const TResponseHead again = ReadResponseHead(decoded.Response);
    if (again.Outcome != TRetrievalOutcome::NoFailure) std::abort();
    if (DecodeResponse(decoded.Response, again, limit).Response != decoded.Response) std::abort();
  }
  BotWallSign(decoded.Response);
  return 0;
}
