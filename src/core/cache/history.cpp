#include "cache/history.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDate>
#include <QFile>
#include <QHash>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <limits>

#include "app/messages.h"
#include "app/replacefile.h"
#include "app/settings.h"

namespace {

const QString TimeFormat = QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz");
constexpr qsizetype TimeLength = 23;
// No line of ours is longer; a longer one is damaged, and is never held whole.
constexpr qint64 LongestLine = 128;
const QByteArray DroppedMark = QByteArrayLiteral("dropped");
// The file is rewritten once this many of its lines, and a quarter of it, no longer count: often enough
// to keep it small, seldom enough that on average a retrieval pays next to nothing for the rewrites.
constexpr qint64 LeastWaste = 100;

struct TLine {
  qint32 Id = 0;
  bool Dropped = false;  // "<CacheID> dropped": the page's lines before it no longer count
  QByteArrayView Time;   // as written
  THistoryLine Change;
};

// Digits only, at most Digits of them.
std::optional<qint64> Number(QByteArrayView Text, qsizetype Digits) {
  if (Text.isEmpty() || Text.size() > Digits) return std::nullopt;
  qint64 value = 0;
  for (const char c : Text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Read by hand: showing one page's history reads every line of the file.
std::optional<TDateTime> ParseTime(QByteArrayView Text) {
  static const QDate Epoch(1899, 12, 30);
  if (Text.size() != TimeLength) return std::nullopt;
  int parts[7] = {};
  const struct {
    qsizetype At, Length;
    char After;
  } fields[] = {{0, 4, '-'}, {5, 2, '-'}, {8, 2, 'T'}, {11, 2, ':'}, {14, 2, ':'}, {17, 2, '.'}, {20, 3, 0}};
  for (size_t k = 0; k < std::size(fields); ++k) {
    const auto& field = fields[k];
    const std::optional<qint64> value = Number(Text.sliced(field.At, field.Length), field.Length);
    if (!value || (field.After != 0 && Text[field.At + field.Length] != field.After)) return std::nullopt;
    parts[k] = static_cast<int>(*value);
  }
  if (!QDate::isValid(parts[0], parts[1], parts[2]) ||
      !QTime::isValid(parts[3], parts[4], parts[5], parts[6]))
    return std::nullopt;
  const qint64 days = Epoch.daysTo(QDate(parts[0], parts[1], parts[2]));
  const qint64 msecs = ((parts[3] * 60 + parts[4]) * 60 + parts[5]) * 1000 + parts[6];
  return static_cast<double>(days) + static_cast<double>(msecs) / 86400000.0;
}

std::optional<TLine> ParseLine(QByteArrayView Text) {
  const qsizetype idEnd = Text.indexOf(' ');
  const std::optional<qint64> id = Number(Text.first(std::max<qsizetype>(idEnd, 0)), 10);
  if (!id || *id == 0 || *id > std::numeric_limits<qint32>::max()) return std::nullopt;
  TLine line;
  line.Id = static_cast<qint32>(*id);
  const QByteArrayView rest = Text.sliced(idEnd + 1);
  if (rest == DroppedMark) {
    line.Dropped = true;
    return line;
  }
  if (rest.size() < TimeLength + 4 || rest[TimeLength] != ' ') return std::nullopt;
  line.Time = rest.first(TimeLength);
  const QByteArrayView tail = rest.sliced(TimeLength + 1);
  const qsizetype sizeEnd = tail.indexOf(' ');
  if (sizeEnd <= 0) return std::nullopt;
  const std::optional<TDateTime> changed = ParseTime(line.Time);
  const std::optional<qint64> size = Number(tail.first(sizeEnd), 18);
  const QByteArrayView words = tail.sliced(sizeEnd + 1);
  const std::optional<qint64> counted = Number(words, 18);
  if (!changed || !size || (words != "-" && !counted)) return std::nullopt;
  line.Change = {*changed, *size, counted};
  return line;
}

QByteArray TimeText(TDateTime Changed) {
  return DateTimeToQDateTime(Changed).toString(TimeFormat).toLatin1();
}

QByteArray LineText(qint32 Id, QByteArrayView Time, qint64 Size, std::optional<qint64> Words) {
  return QByteArray::number(Id) + ' ' + Time.toByteArray() + ' ' + QByteArray::number(Size) + ' ' +
         (Words ? QByteArray::number(*Words) : QByteArray("-"));
}

// The file's lines without their line ends. A line too long to be ours, and a last line without its line
// end (a write cut short), are handed on as not whole.
class TLineReader {
 public:
  explicit TLineReader(const QString& Name) : File(Name) {}
  bool Open() { return File.open(QIODevice::ReadOnly); }
  QString Reason() const { return File.errorString(); }
  qint64 Position() const { return File.pos(); }

  bool Next(QByteArray& Line, bool& Whole) {
    Line.resize(LongestLine + 2);
    const qint64 got = File.readLine(Line.data(), LongestLine + 2);
    if (got <= 0) return false;
    Line.resize(got);
    Whole = Line.endsWith('\n');
    if (Whole) {
      Line.chop(Line.endsWith("\r\n") ? 2 : 1);
      return true;
    }
    char rest[4096];
    bool ended = false;
    for (qint64 more = 0; !ended && (more = File.readLine(rest, sizeof rest)) > 0;)
      ended = rest[more - 1] == '\n';
    EndsCut = !ended;
    return true;
  }

  bool EndsCut = false;

 private:
  QFile File;
};

struct TPageLines {
  qint64 All = 0;    // its change lines in the file
  qint64 Since = 0;  // those after its last "dropped" line
};

// What this run knows of the file, so that appending costs one write: the lines a rewrite would leave
// out are counted, not looked for.
struct THistoryFile {
  QString Folder;
  bool Known = false;  // what follows describes the file as it is
  qint64 Bytes = 0;
  QHash<qint32, TPageLines> Pages;
  qint64 Total = 0;     // every line, "dropped" and damaged ones included
  qint64 Counting = 0;  // those a rewrite keeps
  bool EndsCut = false;
  qint64 RewriteAfter = 0;  // raised after a rewrite failed, so a full disk is not tried at every change
  bool ToldDamaged = false;
  bool ToldFailure = false;
};

THistoryFile& History() {
  static THistoryFile file;
  if (file.Folder != CacheDir) {
    file = THistoryFile();
    file.Folder = CacheDir;
  }
  return file;
}

qint64 Kept(qint64 Since) {
  return std::min<qint64>(Since, HistoryPerItem);
}

void Note(THistoryFile& File, const TLine& Line) {
  TPageLines& page = File.Pages[Line.Id];
  File.Counting -= Kept(page.Since);
  if (Line.Dropped) {
    page.Since = 0;
  } else {
    ++page.All;
    ++page.Since;
  }
  File.Counting += Kept(page.Since);
}

void Tell(bool& Told, const QString& Text) {
  if (!std::exchange(Told, true)) ReportMessage(Text);
}

// Reads the whole file, counting its lines, and collects the lines of Collect in Out.
void Scan(THistoryFile& File, qint32 Collect = 0, std::deque<THistoryLine>* Out = nullptr) {
  File.Pages.clear();
  File.Total = File.Counting = File.Bytes = 0;
  File.EndsCut = false;
  File.Known = true;
  TLineReader reader(HistoryFileName());
  if (!reader.Open()) {
    if (QFile::exists(HistoryFileName()))
      Tell(File.ToldFailure,
           "Error trying to read the history of changes " + HistoryFileName() + ": " + reader.Reason() + ".");
    return;
  }
  QByteArray text, damaged;
  bool whole = false, anyDamaged = false;
  while (reader.Next(text, whole)) {
    ++File.Total;
    const std::optional<TLine> line = whole ? ParseLine(text) : std::nullopt;
    if (!line) {
      if (!std::exchange(anyDamaged, true)) damaged = text.left(60);
      continue;
    }
    Note(File, *line);
    if (!Out || line->Id != Collect) continue;
    if (line->Dropped) {
      Out->clear();
      continue;
    }
    Out->push_back(line->Change);
    if (Out->size() > static_cast<size_t>(HistoryPerItem)) Out->pop_front();
  }
  File.Bytes = reader.Position();
  File.EndsCut = reader.EndsCut;
  // Told once the counts are whole: the box lets events through, and a retrieval may end meanwhile.
  if (anyDamaged)
    Tell(File.ToldDamaged, "A cut or damaged line of " + HistoryFileName() + " was skipped: \"" +
                               QString::fromLatin1(damaged).trimmed() + "\".");
}

qint64 SizeOnDisk() {
  struct stat info {};
  if (::stat(QFile::encodeName(HistoryFileName()).constData(), &info) == 0) return info.st_size;
  return errno == ENOENT ? 0 : -1;
}

// Anything else that wrote the file makes this run count it again.
void EnsureKnown(THistoryFile& File) {
  if (!File.Known || SizeOnDisk() != File.Bytes) Scan(File);
}

// Writes the lines that count, with Words for the lines of Id whose times it holds.
void Rewrite(THistoryFile& File, qint32 Id = 0, const QHash<QByteArray, qint64>& Words = {}) {
  EnsureKnown(File);
  if (File.Total == 0) return;
  QHash<qint32, qint64> skip, seen;
  for (auto page = File.Pages.cbegin(); page != File.Pages.cend(); ++page)
    skip.insert(page.key(), page->All - Kept(page->Since));
  QHash<qint32, TPageLines> kept;
  qint64 written = 0;
  const std::optional<QString> refused = ReplaceFile(
      HistoryFileName(),
      [&](QIODevice& Out) {
        TLineReader reader(HistoryFileName());
        if (!reader.Open()) throw TWriteFailure(reader.Reason().toStdString());
        QByteArray text, chunk;
        bool whole = false;
        while (reader.Next(text, whole)) {
          const std::optional<TLine> line = whole ? ParseLine(text) : std::nullopt;
          if (!line || line->Dropped || seen[line->Id]++ < skip.value(line->Id)) continue;
          std::optional<qint64> words = line->Change.Words;
          if (const auto counted = line->Id == Id ? Words.constFind(line->Time.toByteArray()) : Words.cend();
              counted != Words.cend())
            words = *counted;
          chunk += LineText(line->Id, line->Time, line->Change.Size, words) + '\n';
          ++kept[line->Id].All;
          if (chunk.size() < 65536) continue;
          WriteBytes(Out, chunk);
          written += chunk.size();
          chunk.clear();
        }
        WriteBytes(Out, chunk);
        written += chunk.size();
      },
      TDurability::Unsynced);
  if (refused) {
    File.RewriteAfter = File.Total - File.Counting + std::max(LeastWaste, File.Counting / 4);
    Tell(File.ToldFailure,
         "Error trying to rewrite the history of changes " + HistoryFileName() + ": " + *refused + ".");
    return;
  }
  for (TPageLines& page : kept) page.Since = page.All;
  File.Pages = kept;
  File.Total = 0;
  for (const TPageLines& page : kept) File.Total += page.All;
  File.Counting = File.Total;
  File.Bytes = written;
  File.EndsCut = false;
  File.RewriteAfter = 0;
}

void Append(THistoryFile& File, const QByteArray& Line) {
  EnsureKnown(File);
  // A line cut short by a crash stays a damaged line of its own.
  const QByteArray bytes = (File.EndsCut ? QByteArray("\n") : QByteArray()) + Line + '\n';
  const int fd = ::open(QFile::encodeName(HistoryFileName()).constData(),
                        O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  const qsizetype done = fd >= 0 ? WriteToFd(fd, bytes) : 0;
  const int error = errno;
  // A part of the line would be a damaged line: the file goes back to what it was.
  const bool whole = done == bytes.size() || (fd >= 0 && (done == 0 || ::ftruncate(fd, File.Bytes) == 0));
  if (fd >= 0) ::close(fd);
  if (done < bytes.size()) {
    if (!whole) File.Known = false;
    Tell(File.ToldFailure, "Error trying to add to the history of changes " + HistoryFileName() + ": " +
                               QString::fromLocal8Bit(std::strerror(error)) + ".");
    return;
  }
  File.Bytes += bytes.size();
  File.EndsCut = false;
  ++File.Total;
  Note(File, *ParseLine(Line));
  const qint64 waste = File.Total - File.Counting;
  if (waste >= std::max({LeastWaste, File.Counting / 4, File.RewriteAfter})) Rewrite(File);
}

}  // namespace

QString HistoryFileName() {
  return CacheDir + QStringLiteral("/history.txt");
}

void AppendHistory(qint32 CacheID, TDateTime Changed, qint64 Size) {
  if (CacheID <= 0 || CacheDir.isEmpty()) return;
  Append(History(), LineText(CacheID, TimeText(Changed), Size, std::nullopt));
}

std::vector<THistoryLine> ReadHistory(qint32 CacheID) {
  if (CacheID <= 0 || CacheDir.isEmpty()) return {};
  std::deque<THistoryLine> lines;
  Scan(History(), CacheID, &lines);
  return {lines.begin(), lines.end()};
}

void NoteHistoryWords(qint32 CacheID, const std::vector<std::pair<TDateTime, qint64>>& Words) {
  if (CacheID <= 0 || CacheDir.isEmpty() || Words.empty()) return;
  QHash<QByteArray, qint64> counted;
  for (const auto& [changed, words] : Words) counted.insert(TimeText(changed), words);
  Rewrite(History(), CacheID, counted);
}

void DropHistory(qint32 CacheID) {
  if (CacheID <= 0 || CacheDir.isEmpty()) return;
  THistoryFile& file = History();
  EnsureKnown(file);
  // Most pages deleted with a folder have no line to drop, and cost no write.
  if (file.Pages.value(CacheID).Since == 0) return;
  Append(file, QByteArray::number(CacheID) + ' ' + DroppedMark);
}
