/*
 * Compresses a whole body in one zlib call, with the container chosen by Kind, and throws when
 * zlib reports failure.
 */
#include "compress_fixture.h"

#include <zlib.h>

#include <stdexcept>

QByteArray Compressed(const QByteArray& Body, TCompression Kind) {
  // zlib reads the container from this number: 15 + 16 = 31 gives gzip, 15 the zlib wrapper and
  // -15 a bare stream, all with a 32 KB window.
  const int windowBits = Kind == TCompression::Gzip ? 15 + 16 : Kind == TCompression::Zlib ? 15 : -15;
  z_stream stream{};
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  // deflateBound gives the worst-case size, so a single Z_FINISH call can complete the stream; the
  // surplus is cut off below.
  QByteArray out(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(Body.size()))), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Body.constData()));
  stream.avail_in = static_cast<uInt>(Body.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  out.resize(static_cast<qsizetype>(stream.total_out));
  deflateEnd(&stream);
  // Checked after deflateEnd so that zlib's memory is released before the throw.
  if (result != Z_STREAM_END) throw std::runtime_error("deflate");
  return out;
}
