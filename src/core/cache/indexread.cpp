#include "cache/indexread.h"

#include <openssl/evp.h>

#include <QCryptographicHash>
#include <QHash>
#include <limits>
#include <stdexcept>
#include <vector>

#include "app/datetime.h"

namespace {

// Every stored copy is hashed once for its journal line: OpenSSL's SHA-1 runs on the processor's SHA
// instructions, some times faster than Qt's own, and gives the same digest.
QByteArray Sha1Hex(QByteArrayView Bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(Bytes.data(), static_cast<size_t>(Bytes.size()), digest, &length, EVP_sha1(), nullptr) != 1)
    throw std::runtime_error("SHA-1 is not available");
  return QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(length)).toHex();
}

const QString LastIDKey = QStringLiteral("LastID");
constexpr QByteArrayView AnchorMark = "Extends=";
constexpr QByteArrayView CopyMark = "Copy=";

// The lines of Bytes without their CR LF; a last line without its line feed is Cut and not among them.
std::vector<QByteArrayView> LinesOf(QByteArrayView Bytes, QByteArrayView* Cut = nullptr) {
  std::vector<QByteArrayView> lines;
  qsizetype from = 0;
  while (from < Bytes.size()) {
    const qsizetype end = Bytes.indexOf('\n', from);
    if (end < 0) break;
    QByteArrayView line = Bytes.sliced(from, end - from);
    if (line.endsWith('\r')) line.chop(1);
    lines.push_back(line);
    from = end + 1;
  }
  if (Cut) *Cut = Bytes.sliced(from);
  return lines;
}

QString KeyOf(const QString& Line) {
  const qsizetype eq = Line.indexOf(QLatin1Char('='));
  return eq < 0 ? QString() : Line.left(eq);
}

// An item line with both dates readable and a path field: what the program writes.
bool FullyReadable(QStringView Value) {
  const qsizetype first = Value.indexOf(u'|');
  const qsizetype second = first < 0 ? -1 : Value.indexOf(u'|', first + 1);
  return second >= 0 && TextToDateTime(Value.left(first).toString()) &&
         TextToDateTime(Value.sliced(first + 1, second - first - 1).toString());
}

// The line read as far as it goes: a date that cannot be read is Never, a missing path empty.
QString Mended(const QString& Key, const QString& Value) {
  const QStringList fields = Value.split(QLatin1Char('|'));
  const auto date = [&fields](qsizetype Field) {
    return Field < fields.size() && TextToDateTime(fields[Field]) ? fields[Field] : DateTimeToText(Never);
  };
  const QString path = fields.size() > 2 ? fields[2] : QString();
  const QString title = fields.size() > 3 ? fields.mid(3).join(QLatin1Char('|')) : QString();
  return Key + QLatin1Char('=') + date(0) + QLatin1Char('|') + date(1) + QLatin1Char('|') + path +
         QLatin1Char('|') + title;
}

struct TReader {
  TIndexRead Read;
  QHash<qint32, qsizetype> IdLines;  // the first line of each id
  qint64 HighestApplied = 0;

  void ReadIndex(QByteArrayView Index) {
    // index.txt is only ever replaced whole, so a last line without its line feed is a line too.
    QByteArrayView cut;
    std::vector<QByteArrayView> lines = LinesOf(Index, &cut);
    if (!cut.isEmpty()) lines.push_back(cut);
    for (const QByteArrayView bytes : lines) {
      const QString line = QString::fromUtf8(bytes);
      if (line.isEmpty()) continue;
      const QString key = KeyOf(line);
      if (key.compare(LastIDKey, Qt::CaseInsensitive) == 0) {
        Read.Lines << line;
        continue;
      }
      const std::optional<qint32> id = IdOfKey(key);
      if (!id) {
        ++Read.Damaged;
        continue;
      }
      const QString value = line.mid(key.size() + 1);
      if (!IdLines.contains(*id)) IdLines.insert(*id, Read.Lines.size());
      if (FullyReadable(value)) {
        Read.Lines << line;
      } else {
        ++Read.Damaged;
        Read.Lines << Mended(key, value);
      }
    }
  }

  void Set(qint32 ID, const QString& Line) {
    const auto found = IdLines.constFind(ID);
    if (found == IdLines.cend()) {
      IdLines.insert(ID, Read.Lines.size());
      Read.Lines << Line;
    } else {
      Read.Lines[*found] = Line;
    }
    HighestApplied = std::max<qint64>(HighestApplied, ID);
    ++Read.Applied;
  }

  // The id of an item line as the program writes them; none for anything else.
  static std::optional<qint32> ItemLineId(const QString& Line) {
    const QString key = KeyOf(Line);
    const std::optional<qint32> id = IdOfKey(key);
    if (!id || !FullyReadable(QStringView(Line).sliced(key.size() + 1))) return std::nullopt;
    return id;
  }

  void ApplyJournal(QByteArrayView Journal, QByteArrayView Fingerprint, const TCopyInPlace& CopyInPlace) {
    const std::vector<QByteArrayView> lines = LinesOf(Journal);
    // Where the index on disk begins in the journal: its last anchor, which a write of the index that
    // failed after appending its own anchor leaves in place.
    qsizetype start = -1;
    bool anyChange = false;
    for (qsizetype i = 0; i < qsizetype(lines.size()); ++i) {
      if (!lines[i].startsWith(AnchorMark))
        anyChange = true;
      else if (lines[i].sliced(AnchorMark.size()) == Fingerprint)
        start = i;
    }
    if (start < 0) {
      Read.OtherIndex = anyChange;
      return;
    }
    for (qsizetype i = start + 1; i < qsizetype(lines.size()); ++i) {
      const QByteArrayView line = lines[i];
      if (line.startsWith(AnchorMark)) continue;
      bool copyInPlace = true;
      std::optional<qint32> copyId;
      if (line.startsWith(CopyMark)) {
        const QByteArrayView rest = line.sliced(CopyMark.size());
        const qsizetype blank = rest.indexOf(' ');
        copyId = blank < 0 ? std::nullopt : IdOfKey(QString::fromLatin1(rest.first(blank)));
        if (!copyId || i + 1 >= qsizetype(lines.size())) {
          ++Read.JournalDamaged;
          continue;
        }
        copyInPlace = CopyInPlace && CopyInPlace(*copyId, rest.sliced(blank + 1));
        ++i;
      }
      const QString text = QString::fromUtf8(lines[i]);
      const std::optional<qint32> id = ItemLineId(text);
      if (!id || (copyId && *copyId != *id)) {
        ++Read.JournalDamaged;
        continue;
      }
      if (copyInPlace) Set(*id, text);
    }
  }

  // Ids named by the journal are never handed out again.
  void RaiseCounter() {
    if (HighestApplied == 0) return;
    for (QString& line : Read.Lines) {
      if (KeyOf(line).compare(LastIDKey, Qt::CaseInsensitive) != 0) continue;
      bool number = false;
      const qint64 last = line.mid(LastIDKey.size() + 1).trimmed().toLongLong(&number);
      if (number && last < HighestApplied)
        line = LastIDKey + QLatin1Char('=') + QString::number(HighestApplied);
      return;
    }
  }
};

}  // namespace

std::optional<qint32> IdOfKey(QStringView Key) {
  // Read by hand: nearly every line's key is an id, and this costs a tenth of a conversion by Qt.
  if (Key.isEmpty() || Key.size() > 10 || Key[0] == u'0') return std::nullopt;
  qint64 id = 0;
  for (const QChar c : Key) {
    if (c < u'0' || c > u'9') return std::nullopt;
    id = id * 10 + (c.unicode() - u'0');
  }
  if (id > std::numeric_limits<qint32>::max()) return std::nullopt;
  return static_cast<qint32>(id);
}

TIndexRead ReadCacheIndex(QByteArrayView Index, QByteArrayView Journal, const TCopyInPlace& CopyInPlace) {
  TReader reader;
  reader.ReadIndex(Index);
  reader.ApplyJournal(Journal, IndexFingerprint(Index), CopyInPlace);
  reader.RaiseCounter();
  return reader.Read;
}

QByteArray IndexBytes(const QStringList& Lines) {
  QByteArray bytes;
  for (const QString& line : Lines) bytes += (line + QStringLiteral("\r\n")).toUtf8();
  return bytes;
}

QByteArray IndexFingerprint(QByteArrayView IndexBytes) {
  // Qt's own SHA-1 here: a run that stores no copy hashes only the index, and is spared OpenSSL's set-up.
  return QCryptographicHash::hash(IndexBytes, QCryptographicHash::Sha1).toHex();
}

QByteArray CopyFingerprint(QByteArrayView Copy) {
  return Sha1Hex(Copy);
}

QByteArray JournalAnchor(QByteArrayView IndexFingerprint) {
  return AnchorMark.toByteArray() + IndexFingerprint.toByteArray() + "\r\n";
}

QByteArray JournalLine(const QString& Line) {
  return Line.toUtf8() + "\r\n";
}

QByteArray JournalCopy(qint32 ID, QByteArrayView CopyFingerprint, const QString& Line) {
  return CopyMark.toByteArray() + QByteArray::number(ID) + ' ' + CopyFingerprint.toByteArray() + "\r\n" +
         JournalLine(Line);
}
