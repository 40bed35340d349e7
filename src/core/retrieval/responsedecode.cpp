#include "retrieval/responsedecode.h"

#include <zlib.h>

#include <QByteArrayView>
#include <QList>
#include <algorithm>

#include "app/httpstatus.h"

namespace {

constexpr qsizetype LongestStatusLine = 8192;
// Inflating hands out this much room at a time, so the output never runs far past the limit.
constexpr qsizetype InflateStep = 64 * 1024;

struct THeaderLine {
  qsizetype Start = 0;
  qsizetype End = 0;  // past its line feed
  QByteArray Name;    // lower case
  QByteArray Value;   // blanks trimmed
};

enum class TUndone { Done, Damaged, TooLarge };

struct TUndo {
  TUndone Result = TUndone::Done;
  QString Reason;
};

TResponseHead NotHTTP(const char* Reason) {
  TResponseHead head;
  head.Outcome = TRetrievalOutcome::NotHTTP;
  head.Reason = QString::fromLatin1(Reason);
  return head;
}

std::vector<THeaderLine> HeaderLines(const QByteArray& Received, const TResponseHead& Head) {
  std::vector<THeaderLine> lines;
  for (qsizetype start = Head.StatusLineEnd + 1; start < Head.HeaderEnd;) {
    const qsizetype end = Received.indexOf('\n', start) + 1;
    const QByteArrayView line = QByteArrayView(Received).sliced(start, end - start);
    const qsizetype colon = line.indexOf(':');
    THeaderLine header{start, end, {}, {}};
    if (colon > 0) {
      header.Name = line.first(colon).trimmed().toByteArray().toLower();
      header.Value = line.sliced(colon + 1).trimmed().toByteArray();
    }
    lines.push_back(std::move(header));
    start = end;
  }
  return lines;
}

// The codings the lines of that name list, in the order the server applied them; "identity" is none.
QList<QByteArray> Codings(const std::vector<THeaderLine>& Lines, const char* Name) {
  QList<QByteArray> codings;
  for (const THeaderLine& line : Lines) {
    if (line.Name != Name) continue;
    for (const QByteArray& coding : line.Value.split(',')) {
      const QByteArray token = coding.trimmed().toLower();
      if (!token.isEmpty() && token != "identity") codings << token;
    }
  }
  return codings;
}

bool IsInflatable(const QByteArray& Coding) {
  return Coding == "gzip" || Coding == "x-gzip" || Coding == "deflate";
}

TUndo Damaged(const QString& Reason) {
  return {TUndone::Damaged, Reason};
}

int HexDigit(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

// Each chunk is its size in hex (extensions after ";" ignored), a line end, the bytes and a line end; a
// chunk of size 0 ends the body, and whatever trailer lines follow it are dropped.
TUndo Unchunk(QByteArrayView Body, QByteArray& Out) {
  const TUndo broken = Damaged(QStringLiteral("Its chunked framing is broken."));
  qsizetype at = 0;
  for (;;) {
    const qsizetype lineEnd = Body.indexOf('\n', at);
    if (lineEnd < 0) return broken;
    QByteArrayView size = Body.sliced(at, lineEnd - at);
    if (const qsizetype semicolon = size.indexOf(';'); semicolon >= 0) size = size.first(semicolon);
    size = size.trimmed();
    if (size.isEmpty()) return broken;
    at = lineEnd + 1;
    // A size can never be more than the bytes left, which also keeps the sum from overflowing.
    qsizetype count = 0;
    for (const char c : size) {
      const int digit = HexDigit(c);
      if (digit < 0) return broken;
      count = count * 16 + digit;
      if (count > Body.size() - at) return broken;
    }
    if (count == 0) return {};
    Out.append(Body.sliced(at, count));
    at += count;
    if (at < Body.size() && Body[at] == '\r') ++at;
    if (at >= Body.size() || Body[at] != '\n') return broken;
    ++at;
  }
}

// One coding's inflation, into at most Budget bytes. A gzip body may hold several members one after the
// other; bytes after the last are ignored, as browsers do. "deflate" is meant with the zlib wrapper, but
// many servers send the bare stream, so that is tried when the wrapper is not there.
TUndo Inflate(QByteArrayView In, const QByteArray& Coding, qsizetype Budget, QByteArray& Out) {
  const QString damaged = "The " + QString::fromLatin1(Coding) + " stream is damaged.";
  const bool bareToo = Coding == "deflate";
  for (const int windowBits : {15 + 32, -15}) {
    Out.clear();
    z_stream stream{};
    if (inflateInit2(&stream, windowBits) != Z_OK) return Damaged(damaged);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(In.data()));
    stream.avail_in = static_cast<uInt>(In.size());
    int result = Z_OK;
    while (result == Z_OK) {
      if (Out.size() > Budget) {
        inflateEnd(&stream);
        return {TUndone::TooLarge, {}};
      }
      const qsizetype before = Out.size();
      const qsizetype room = std::min(InflateStep, Budget + 1 - before);
      Out.resize(before + room);
      stream.next_out = reinterpret_cast<Bytef*>(Out.data() + before);
      stream.avail_out = static_cast<uInt>(room);
      result = inflate(&stream, Z_NO_FLUSH);
      Out.resize(before + room - stream.avail_out);
      if (result == Z_STREAM_END && stream.avail_in >= 2 && stream.next_in[0] == 0x1f &&
          stream.next_in[1] == 0x8b && windowBits > 0)
        result = inflateReset(&stream);
    }
    inflateEnd(&stream);
    if (Out.size() > Budget) return {TUndone::TooLarge, {}};
    if (result == Z_STREAM_END) return {};
    if (result == Z_BUF_ERROR) return Damaged("The " + QString::fromLatin1(Coding) + " stream is cut short.");
    if (!(bareToo && windowBits > 0 && Out.isEmpty())) return Damaged(damaged);
  }
  return Damaged(damaged);
}

// The header with each undone coding's line named as undone, and the decoded body's length.
QByteArray DecodedHeader(const QByteArray& Received, const TResponseHead& Head,
                         const std::vector<THeaderLine>& Lines, bool Unchunked, bool Inflated,
                         qsizetype BodySize) {
  // New lines end as the status line does.
  const QByteArray lineEnd = Received[Head.StatusLineEnd - 1] == '\r' ? "\r\n" : "\n";
  const QByteArray length = "Content-Length: " + QByteArray::number(BodySize);
  QByteArray header = Received.left(Head.StatusLineEnd + 1);
  bool lengthPlaced = false;
  for (const THeaderLine& line : Lines) {
    const QByteArray text = Received.mid(line.Start, line.End - line.Start);
    if ((Unchunked && line.Name == "transfer-encoding") || (Inflated && line.Name == "content-encoding")) {
      header += "X-Pagemole-Decoded: " + line.Value + lineEnd;
    } else if (line.Name == "content-length") {
      if (!lengthPlaced) header += length + lineEnd;
      lengthPlaced = true;
    } else {
      header += text;
    }
  }
  if (!lengthPlaced) header += length + lineEnd;
  return header + Received.mid(Head.HeaderEnd, Head.BodyStart - Head.HeaderEnd);
}

bool HasNoBody(int Code) {
  return (Code >= 100 && Code <= 199) || Code == 204 || Code == 304;
}

}  // namespace

TResponseHead ReadResponseHead(const QByteArray& Received) {
  if (Received.size() < 6 || !Received.startsWith("HTTP/") || Received[5] < '0' || Received[5] > '9')
    return NotHTTP("It does not begin with a status line.");
  TResponseHead head;
  head.StatusLineEnd =
      QByteArrayView(Received).first(std::min(Received.size(), LongestStatusLine)).indexOf('\n');
  if (head.StatusLineEnd < 0)
    return Received.size() >= LongestStatusLine ? NotHTTP("Its status line is longer than 8192 bytes.")
                                                : NotHTTP("It ended inside its header.");
  if (ParseStatusLine(Received.left(head.StatusLineEnd + 1)).Code == 0)
    return NotHTTP("Its status line has no status code.");
  for (qsizetype start = head.StatusLineEnd + 1;;) {
    const qsizetype end = Received.indexOf('\n', start);
    if (end < 0) return NotHTTP("It ended inside its header.");
    if (end == start || (end == start + 1 && Received[start] == '\r')) {
      head.HeaderEnd = start;
      head.BodyStart = end + 1;
      return head;
    }
    start = end + 1;
  }
}

TDecodedResponse DecodeResponse(const QByteArray& Received, const TResponseHead& Head, qint64 Limit) {
  TDecodedResponse decoded{TRetrievalOutcome::NoFailure, {}, Received};
  if (HasNoBody(ParseStatusLine(Received.left(Head.StatusLineEnd + 1)).Code)) return decoded;
  const std::vector<THeaderLine> lines = HeaderLines(Received, Head);
  const bool unchunk = Codings(lines, "transfer-encoding") == QList<QByteArray>{"chunked"};
  const QList<QByteArray> content = Codings(lines, "content-encoding");
  const bool inflatable = !content.isEmpty() && std::all_of(content.begin(), content.end(), IsInflatable);
  if (!unchunk && !inflatable) return decoded;
  const auto failed = [&](const TUndo& Undo) {
    const bool tooLarge = Undo.Result == TUndone::TooLarge;
    decoded.Outcome = tooLarge ? TRetrievalOutcome::NoMemory : TRetrievalOutcome::BodyDamaged;
    decoded.Reason = tooLarge ? PageTooLargeReason(Limit) : Undo.Reason;
    decoded.Response.clear();
    return decoded;
  };
  QByteArrayView body = QByteArrayView(Received).sliced(Head.BodyStart);
  QByteArray joined;
  if (unchunk) {
    if (const TUndo undo = Unchunk(body, joined); undo.Result != TUndone::Done) return failed(undo);
    body = joined;
  }
  // An empty body stays empty whatever its coding says (a redirect or an error answer often is one).
  const bool inflating = inflatable && !body.isEmpty();
  if (!unchunk && !inflating) return decoded;
  const qsizetype budget = std::max<qint64>(0, Limit - Head.BodyStart);
  QByteArray inflated;
  // The server applied the codings in the order listed, so the last one is undone first.
  for (auto coding = content.crbegin(); inflating && coding != content.crend(); ++coding) {
    QByteArray out;
    if (const TUndo undo = Inflate(body, *coding, budget, out); undo.Result != TUndone::Done)
      return failed(undo);
    inflated = std::move(out);
    body = inflated;
  }
  decoded.Response = DecodedHeader(Received, Head, lines, unchunk, inflating, body.size()).append(body);
  if (decoded.Response.size() > Limit) return failed({TUndone::TooLarge, {}});
  return decoded;
}

QString PageTooLargeReason(qint64 Limit) {
  return "The page is bigger than " + QString::number(Limit) + " bytes.";
}
