// Any bytes as a stored response: header end, GIF check and both text views, with the change anywhere,
// decoded in the page's character set.
#include <cstdint>
#include <cstdlib>

#include "views/pagecharset.h"
#include "views/textviews.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  // The change lands anywhere from before the start to past the end, picked by the first byte, which
  // stays part of the response.
  const QByteArrayView response(Data, qsizetype(Size));
  const int changePos = Size == 0 ? 0 : int((Data[0] * 131u + Size) % (Size + 2)) - 1;
  const THeaderEnd header = FindHeaderEnd(response);
  if (header.HeaderLen > response.size()) std::abort();
  IsGifResponse(response, header);
  const std::optional<TTextView> source = HtmlSourceText(response, changePos);
  const std::optional<TTextView> plain =
      PlainText(response.sliced(header.HeaderLen), changePos - header.HeaderLen);
  if (!source || !plain) std::abort();
  if (source->Text.size() != response.size() + response.count('\n')) std::abort();
  if (plain->MemoChangePos && (*plain->MemoChangePos < 0 || *plain->MemoChangePos > plain->Text.size()))
    std::abort();
  const QByteArray charset = PageCharset(response, header);
  for (const TTextView* view : {&*source, &*plain}) {
    const TShownText shown = DecodeTextView(*view, charset);
    if (view->MemoChangePos &&
        (!shown.ChangePos || *shown.ChangePos < 0 || *shown.ChangePos > shown.Text.size()))
      std::abort();
  }
  return 0;
}
