// gif2bmp IN.gif OUT.bmp: converts as the data window does, prints nothing and exits with the result, so
// the decoder can be timed and checked against other decoders from the shell. 1 means the files could
// not be used at all.
#include <QFile>
#include <exception>

#include "views/gif.h"

int main(int argc, char* argv[]) {
  if (argc != 3) return 1;
  QFile in(QString::fromLocal8Bit(argv[1]));
  if (!in.open(QIODevice::ReadOnly)) return 1;
  try {
    return TGif().GifToBmp(in, QString::fromLocal8Bit(argv[2]));
  } catch (const std::exception&) {
    return 1;
  }
}
