#pragma once
// Bodies compressed the ways servers send them, made with zlib.
#include <QByteArray>

enum class TCompression {
  Gzip,     // a gzip member
  Zlib,     // deflate with the zlib wrapper, as "deflate" is meant
  Deflate,  // the bare deflate stream that many servers send as "deflate"
};

QByteArray Compressed(const QByteArray& Body, TCompression Kind);
