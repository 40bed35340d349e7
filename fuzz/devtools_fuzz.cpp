// Any bytes as what a browser sends: over the renderer's pipe, fed in pieces of a size the first byte
// picks, each message then read as the renderer reads replies and events; and as the body of a DevTools
// endpoint's answer, as the browser link reads it.
#include <cstdint>
#include <cstdlib>

#include "browser/devtools.h"
#include "browser/devtoolsreader.h"
#include "browser/renderedcopy.h"
#include "views/textviews.h"

namespace {

// Small, so that oversized messages come up often.
constexpr qsizetype MostMessageBytes = 4096;

void ReadAsTheRendererDoes(const TDevToolsMessage& Message) {
  if (Message.TooLarge && Message.Id <= 0) std::abort();
  if (Message.Id == 0 && Message.Method.isEmpty()) std::abort();
  const TMainResponse main = MainResponseOf(Message.Body.value("response").toObject(),
                                            Message.Body.value("headersText").toString().toUtf8());
  const QByteArray html = Message.Body.value("outerHTML").toString().toUtf8();
  const QByteArray copy =
      RenderedCopy(main, html, Message.Body.value("timestamp").toDouble(), Message.Id % 2);
  // The body is the document, and the header ends right before it, whatever the headers held.
  const THeaderEnd end = FindHeaderEnd(copy);
  if (end.HeaderLen != copy.size() - html.size() || !copy.endsWith(html)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const QByteArrayView bytes(Data, qsizetype(Size));
  const qsizetype piece = Size == 0 ? 1 : 1 + Data[0] % 64;
  TDevToolsReader reader(MostMessageBytes);
  for (qsizetype at = 0; at < bytes.size(); at += piece) {
    const TDevToolsReader::TRead read = reader.Feed(bytes.sliced(at, std::min(piece, bytes.size() - at)));
    for (const TDevToolsMessage& message : read.Messages) ReadAsTheRendererDoes(message);
    if (!read.Fault.isEmpty()) break;
  }
  const QByteArray body = bytes.toByteArray();
  if (OpenUrlReply(body).isEmpty()) std::abort();
  WindowInfoReply(body);
  return 0;
}
