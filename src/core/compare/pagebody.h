#pragma once
// The body of a stored response as the text form reads it: where it starts, the type its header names,
// and its characters as UTF-8 with the offset each byte came from. Only the text form's files use it.
#include <QByteArray>
#include <QByteArrayList>
#include <QByteArrayView>
#include <algorithm>
#include <vector>

struct TResponseParts {
  qsizetype BodyStart = 0;
  QByteArray ContentType;  // the header's value, lower case; empty when it names none
  QByteArray Type() const { return ContentType.split(';').first().trimmed(); }
};

bool IsJsonType(const QByteArray& Type);

// A response without a status line is all body.
TResponseParts SplitResponse(const QByteArray& Response);

// The body as UTF-8, and where each of its bytes came from when that is not simply the same offset.
struct TUtf8Body {
  QByteArray Utf8;
  std::vector<quint32> Source;  // per byte of Utf8 (and one past its end); empty: the same offsets
  quint32 At(qsizetype Utf8Offset) const {
    if (Source.empty()) return static_cast<quint32>(Utf8Offset);
    return Source[std::min<size_t>(Utf8Offset, Source.size() - 1)];
  }
};

// Charset is the one the data window shows the page in, always a name the system can decode.
TUtf8Body ToUtf8(QByteArrayView Body, const QByteArray& Charset);
