// Feeds arbitrary bytes as an HTML page to both ways of reading its text: straight from the parser's
// events and by the walk over the parser's tree. They must give the same text, the same origin for every
// byte of it, the same counters and the same language.
#include <cstdint>
#include <cstdlib>

#include "compare/pagestream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const QByteArray bytes(reinterpret_cast<const char*>(Data), static_cast<qsizetype>(Size));
  const TUtf8Body body = ToUtf8(bytes, "utf-8");
  TPageText streamed, walked;
  StreamHtml(body, 7, streamed);
  WalkHtmlTree(body, 7, {}, {}, walked);
  if (streamed.Text != walked.Text || streamed.Lang != walked.Lang) std::abort();
  for (qsizetype i = 0; i < walked.Text.size(); ++i)
    if (streamed.OriginAt(i) != walked.OriginAt(i)) std::abort();
  if (streamed.LayoutCounters.size() != walked.LayoutCounters.size()) std::abort();
  for (size_t i = 0; i < walked.LayoutCounters.size(); ++i)
    if (streamed.LayoutCounters[i].Start != walked.LayoutCounters[i].Start ||
        streamed.LayoutCounters[i].End != walked.LayoutCounters[i].End)
      std::abort();
  return 0;
}
