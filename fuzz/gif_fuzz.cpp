// Any bytes as a GIF: the decoder must stay inside its data and tables, and a bitmap it gives must be
// whole, exactly as long as its own header says.
#include <cstdint>
#include <cstdlib>

#include "views/gif.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  QByteArray bmp;
  const quint16 result = GifToBmpBytes(QByteArrayView(Data, qsizetype(Size)), bmp);
  if (result != GifConverted) {
    if (!bmp.isEmpty()) std::abort();
    return 0;
  }
  const auto word = [&](int At) {
    return quint32(quint8(bmp[At])) | quint32(quint8(bmp[At + 1])) << 8 | quint32(quint8(bmp[At + 2])) << 16 |
           quint32(quint8(bmp[At + 3])) << 24;
  };
  const quint32 width = word(18);
  const quint32 height = word(22);
  if (width == 0 || height == 0 || word(2) != quint32(bmp.size()) ||
      quint32(bmp.size()) != 1078 + ((width + 3) & ~3u) * height)
    std::abort();
  return 0;
}
