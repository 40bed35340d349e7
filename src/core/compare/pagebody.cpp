#include "compare/pagebody.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QVarLengthArray>
#include <optional>

#include "views/textviews.h"

namespace {

QByteArray HeaderValue(QByteArrayView Header, const QByteArray& Name) {
  for (const QByteArray& line : Header.toByteArray().split('\n')) {
    const qsizetype colon = line.indexOf(':');
    if (colon > 0 && line.left(colon).trimmed().toLower() == Name) return line.mid(colon + 1).trimmed();
  }
  return {};
}

// A character cut off at the very end counts as valid: the parser is given it as it stands.
bool IsValidUtf8(QByteArrayView Bytes) {
  if (Bytes.isValidUtf8()) return true;
  QStringDecoder decoder(QStringDecoder::Utf8);
  (void)QString(decoder(Bytes));
  return !decoder.hasError();
}

// Bytes that decode to themselves, one character each, in every character set a page may be read in,
// as long as no character is pending: escape and shift bytes are left out, since they switch modes.
bool IsPlainAscii(char C) {
  return (C >= 0x20 && C < 0x7F) || C == '\t' || C == '\n' || C == '\r';
}

// Decodes runs of plain ASCII at once and every other byte by itself, so that each character is tied to
// the byte that began it. None when a run does not decode to itself, as in a set that shifts modes by
// letters (UTF-7): such a page is decoded one byte at a time.
std::optional<TUtf8Body> DecodeMapped(QByteArrayView Body, QStringDecoder& Decoder, bool ByRuns) {
  TUtf8Body out;
  out.Utf8.reserve(Body.size());
  out.Source.reserve(Body.size() + 1);
  QStringEncoder utf8(QStringEncoder::Utf8);
  QVarLengthArray<QChar, 16> chars(Decoder.requiredSpace(1));
  QVarLengthArray<char, 64> bytes;
  quint32 charStart = 0;  // the first byte of the character being decoded
  for (qsizetype i = 0; i < Body.size();) {
    qsizetype end = i;
    // A pending character takes the next byte along, whatever it is.
    if (ByRuns && charStart == i)
      while (end < Body.size() && IsPlainAscii(Body[end])) ++end;
    if (end - i > 1) {
      const QByteArrayView run = Body.sliced(i, end - i);
      if (QString(Decoder(run)) != QLatin1String(run.data(), run.size())) return std::nullopt;
      out.Utf8.append(run);
      for (; i < end; ++i) out.Source.push_back(static_cast<quint32>(i));
      charStart = static_cast<quint32>(i);
      continue;
    }
    const QChar* decodedEnd = Decoder.appendToBuffer(chars.data(), Body.sliced(i, 1));
    ++i;
    if (decodedEnd == chars.data()) continue;
    const QStringView decoded(chars.data(), decodedEnd);
    bytes.resize(utf8.requiredSpace(decoded.size()));
    const qsizetype length = utf8.appendToBuffer(bytes.data(), decoded) - bytes.data();
    out.Utf8.append(bytes.data(), length);
    out.Source.insert(out.Source.end(), length, charStart);
    charStart = static_cast<quint32>(i);
  }
  out.Source.push_back(static_cast<quint32>(Body.size()));
  return out;
}

}  // namespace

TResponseParts SplitResponse(const QByteArray& Response) {
  if (!Response.startsWith("HTTP/")) return {};
  const THeaderEnd header = FindHeaderEnd(Response);
  if (header.HeaderEnd < 0) return {Response.size(), {}};
  return {header.BodyStart,
          HeaderValue(QByteArrayView(Response).first(header.HeaderEnd), "content-type").toLower()};
}

bool IsJsonType(const QByteArray& Type) {
  return Type == "application/json" || Type.endsWith("+json");
}

TUtf8Body ToUtf8(QByteArrayView Body, const QByteArray& Charset) {
  const qsizetype bom = Body.startsWith("\xEF\xBB\xBF") ? 3 : 0;
  const QByteArrayView rest = Body.sliced(bom);
  if ((bom || Charset.compare("utf-8", Qt::CaseInsensitive) == 0) && IsValidUtf8(rest)) {
    TUtf8Body out{rest.toByteArray(), {}};
    if (bom) {
      out.Source.resize(rest.size() + 1);
      for (qsizetype i = 0; i <= rest.size(); ++i) out.Source[i] = static_cast<quint32>(i + bom);
    }
    return out;
  }
  const auto decoder = [&Charset] {
    QStringDecoder decoder(Charset.constData());
    if (!decoder.isValid()) decoder = QStringDecoder("windows-1252");
    if (!decoder.isValid()) decoder = QStringDecoder(QStringDecoder::Latin1);
    return decoder;
  };
  QStringDecoder byRuns = decoder();
  std::optional<TUtf8Body> out = DecodeMapped(rest, byRuns, true);
  if (!out) {
    QStringDecoder byBytes = decoder();
    out = DecodeMapped(rest, byBytes, false);
  }
  for (quint32& at : out->Source) at += static_cast<quint32>(bom);
  return std::move(*out);
}
