#include "cache/keptcopies.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <iterator>
#include <mutex>
#include <thread>
#include <utility>

#include "app/messages.h"
#include "app/replacefile.h"
#include "app/settings.h"
#include "cache/cachefile.h"
#include "cache/history.h"
#include "cache/textforms.h"

namespace {

const QString TimeFormat = QStringLiteral("yyyyMMddHHmmsszzz");

// The change time of a kept name, as TimeFormat writes it: the time's own fields, read digit by digit.
// Read as a local time through the locale's parser it cost a look at the system's zone file several
// times over for every page at start, and a time that local time skips would not read at all.
std::optional<QDateTime> ParseKeptTime(QStringView Digits) {
  constexpr int Widths[] = {4, 2, 2, 2, 2, 2, 3};  // year, month, day, hours, minutes, seconds, ms
  if (Digits.size() != 17) return std::nullopt;
  int fields[std::size(Widths)] = {};
  qsizetype at = 0;
  for (size_t f = 0; f < std::size(Widths); ++f)
    for (int k = 0; k < Widths[f]; ++k, ++at) {
      if (!Digits[at].isDigit()) return std::nullopt;
      fields[f] = fields[f] * 10 + Digits[at].digitValue();
    }
  const QDate date(fields[0], fields[1], fields[2]);
  const QTime time(fields[3], fields[4], fields[5], fields[6]);
  if (!date.isValid() || !time.isValid()) return std::nullopt;
  return QDateTime(date, time, Qt::UTC);
}

// The parts of a kept name after "<CacheID>_"; none for a name that is not ours.
std::optional<TKeptCopy> ParseKeptName(const QString& Name, qsizetype PrefixLength) {
  const QStringList parts = Name.mid(PrefixLength).chopped(5).split(QLatin1Char('_'));
  if (parts.size() != 2) return std::nullopt;
  const std::optional<QDateTime> changed = ParseKeptTime(parts[0]);
  bool sized = false;
  const qint64 size = parts[1].toLongLong(&sized);
  if (!changed || !sized || size < 0) return std::nullopt;
  return TKeptCopy{QDateTimeToDateTime(*changed), size, CacheDir + QLatin1Char('/') + Name};
}

bool Older(const TKeptCopy& A, const TKeptCopy& B) {
  return A.Changed < B.Changed;
}

// Every page's earlier copies, oldest first, read from the cache folder in one listing and then kept
// current by this file's own keeps and drops: listing a folder of a hundred thousand pages for every
// stored copy made a retrieve all quadratic.
struct TRegistry {
  QString Folder;
  QHash<qint32, std::vector<TKeptCopy>> Copies;
  // Pages that may hold more earlier copies than KeepCopies asks for: every page found at the listing
  // (a kill may have left one more) and every page kept since the last drop.
  QSet<qint32> ToDrop;
  // The pages that had a current copy at the listing; only the start-up's look asks for them.
  QSet<qint32> Current;
};

TRegistry& Registry(bool WithCurrent = false) {
  static TRegistry registry;
  if (registry.Folder == CacheDir && !WithCurrent) return registry;
  registry = TRegistry{CacheDir, {}, {}, {}};
  QStringList patterns{QStringLiteral("*.kept")};
  if (WithCurrent) patterns << QStringLiteral("*.cac");
  for (const QString& name : QDir(CacheDir).entryList(patterns, QDir::Files | QDir::Hidden, QDir::NoSort)) {
    if (name.endsWith(QLatin1String(".cac"))) {
      bool numbered = false;
      const qint32 id = name.chopped(4).toInt(&numbered);
      if (numbered) registry.Current.insert(id);
      continue;
    }
    const qsizetype bar = name.indexOf(QLatin1Char('_'));
    bool numbered = false;
    const qint32 id = name.left(bar).toInt(&numbered);
    if (bar <= 0 || !numbered || id == 0) continue;
    if (std::optional<TKeptCopy> copy = ParseKeptName(name, bar + 1)) registry.Copies[id].push_back(*copy);
  }
  for (auto page = registry.Copies.begin(); page != registry.Copies.end(); ++page) {
    std::sort(page->begin(), page->end(), Older);
    registry.ToDrop.insert(page.key());
  }
  return registry;
}

bool Rename(const QString& From, const QString& To) {
  return ::rename(QFile::encodeName(From).constData(), QFile::encodeName(To).constData()) == 0;
}

void Forget(std::vector<TKeptCopy>& Copies, const QString& FileName) {
  std::erase_if(Copies, [&](const TKeptCopy& Copy) { return Copy.FileName == FileName; });
}

// The files of a page's oldest earlier copies past Keep, taken out of the registry to be removed.
std::vector<QByteArray> TakeOldestCopies(qint32 CacheID, int Keep) {
  TRegistry& registry = Registry();
  const auto found = registry.Copies.find(CacheID);
  if (found == registry.Copies.end()) return {};
  std::vector<TKeptCopy>& copies = *found;
  const size_t surplus = copies.size() - std::min(copies.size(), static_cast<size_t>(std::max(Keep, 0)));
  std::vector<QByteArray> names;
  for (size_t k = 0; k < surplus; ++k) names.push_back(QFile::encodeName(copies[k].FileName));
  copies.erase(copies.begin(), copies.begin() + static_cast<qsizetype>(surplus));
  if (copies.empty()) registry.Copies.erase(found);
  return names;
}

// Removes files on a thread of its own while the program goes on. Removing a copy written long ago costs
// the file system a tenth of a millisecond and more, which a batch run of many changed pages would
// otherwise wait for at its end. Only names cross to the thread; the registry stays with the caller's.
class TDropThread {
 public:
  ~TDropThread() { Finish(); }
  void Remove(std::vector<QByteArray> Names) {
    {
      const std::lock_guard lock(Mutex);
      Waiting.insert(Waiting.end(), std::make_move_iterator(Names.begin()),
                     std::make_move_iterator(Names.end()));
    }
    if (!Worker.joinable()) Worker = std::thread([this] { Run(); });
    Woken.notify_one();
  }
  // Returns once every file handed over is gone.
  void Finish() {
    if (!Worker.joinable()) return;
    {
      const std::lock_guard lock(Mutex);
      Ending = true;
    }
    Woken.notify_one();
    Worker.join();
    Ending = false;
  }

 private:
  void Run() {
    std::unique_lock lock(Mutex);
    for (;;) {
      Woken.wait(lock, [this] { return Ending || !Waiting.empty(); });
      if (Waiting.empty()) return;
      const std::vector<QByteArray> names = std::exchange(Waiting, {});
      lock.unlock();
      for (const QByteArray& name : names) ::unlink(name.constData());
      lock.lock();
    }
  }

  std::mutex Mutex;
  std::condition_variable Woken;
  std::vector<QByteArray> Waiting;
  bool Ending = false;
  std::thread Worker;
};

TDropThread& Dropper() {
  static TDropThread dropper;
  return dropper;
}

}  // namespace

QString KeptCopyName(qint32 CacheID, TDateTime Changed, qint64 Size) {
  return CacheDir + QLatin1Char('/') + QString::number(CacheID) + QLatin1Char('_') +
         DateTimeToQDateTime(Changed).toString(TimeFormat) + QLatin1Char('_') + QString::number(Size) +
         QStringLiteral(".kept");
}

std::vector<TKeptCopy> KeptCopies(qint32 CacheID) {
  if (CacheID == 0 || CacheDir.isEmpty()) return {};
  auto& copies = Registry().Copies;
  const auto found = copies.find(CacheID);
  if (found == copies.end()) return {};
  // A copy removed behind the program's back is forgotten.
  std::erase_if(*found, [](const TKeptCopy& Copy) { return !QFileInfo::exists(Copy.FileName); });
  // Those past the setting are gone for the user already; only their files wait for the next drop.
  const size_t shown = std::min(found->size(), static_cast<size_t>(std::max(Settings.KeepCopies - 1, 0)));
  return {found->end() - static_cast<qsizetype>(shown), found->end()};
}

QString KeepCurrentCopy(qint32 CacheID, TDateTime Changed, qint64 Size) {
  if (CacheID == 0) return {};
  const QString current = CacheFileName(CacheID);
  const QString kept = KeptCopyName(CacheID, Changed, Size);
  // A rename moves no bytes, and the name it frees takes the new copy without replacing a file, which
  // some file systems would write out at once.
  if (!Rename(current, kept)) {
    if (errno != ENOENT)
      ReportMessage("The earlier copy " + current + " could not be kept as " + kept + ": " +
                    SystemReason(errno) + ".");
    return {};
  }
  TRegistry& registry = Registry();
  std::vector<TKeptCopy>& copies = registry.Copies[CacheID];
  // A kept name already there held this very copy, and the rename replaced it.
  Forget(copies, kept);
  const TKeptCopy copy{Changed, Size, kept};
  copies.insert(std::upper_bound(copies.begin(), copies.end(), copy, Older), copy);
  registry.ToDrop.insert(CacheID);
  return kept;
}

bool PutBackCurrentCopy(qint32 CacheID, const QString& Kept) {
  if (!Rename(Kept, CacheFileName(CacheID))) return false;
  Forget(Registry().Copies[CacheID], Kept);
  return true;
}

void RestoreInterruptedCopies() {
  TRegistry& registry = Registry(true);
  for (auto page = registry.Copies.begin(); page != registry.Copies.end(); ++page)
    if (!registry.Current.contains(page.key()) && !page->empty() &&
        PutBackCurrentCopy(page.key(), page->back().FileName))
      registry.Current.insert(page.key());
  registry.Current.clear();
}

void DropOldestCopies(qint32 CacheID, int Keep) {
  for (const QByteArray& name : TakeOldestCopies(CacheID, Keep)) ::unlink(name.constData());
}

void DropSurplusCopiesSoon(qint32 CacheID) {
  if (CacheDir.isEmpty()) return;
  if (std::vector<QByteArray> names = TakeOldestCopies(CacheID, Settings.KeepCopies - 1); !names.empty())
    Dropper().Remove(std::move(names));
}

void DropSurplusCopies() {
  if (CacheDir.isEmpty()) return;
  TRegistry& registry = Registry();
  for (const qint32 id : std::exchange(registry.ToDrop, {})) DropOldestCopies(id, Settings.KeepCopies - 1);
  Dropper().Finish();
}

void DropKeptCopies(qint32 CacheID) {
  DropOldestCopies(CacheID, 0);
  DropHistory(CacheID);
  DropTextFormFile(CacheID);
}

std::optional<TKeptCopy> CopyToCompare(qint32 CacheID, TDateTime LastSeen) {
  const std::vector<TKeptCopy> copies = KeptCopies(CacheID);
  if (copies.empty()) return std::nullopt;
  // The index keeps dates to the precision of its text, so a mark read back after a restart matches
  // the copy's exact time only in that text.
  const QString seen = DateTimeToText(LastSeen);
  const auto match = std::find_if(copies.rbegin(), copies.rend(), [&](const TKeptCopy& Copy) {
    return DateTimeToText(Copy.Changed) == seen;
  });
  return match != copies.rend() ? *match : copies.front();
}

QString KeptCopyProblem(const TKeptCopy& Copy, qint64 Largest) {
  const QFileInfo info(Copy.FileName);
  if (!info.exists()) return QStringLiteral("it is missing");
  if (Copy.Size > Largest || info.size() > Largest)
    return QStringLiteral("it is larger than the cache holds");
  if (!info.isFile()) return QStringLiteral("it cannot be read");
  if (info.size() < Copy.Size) return QStringLiteral("it is cut short");
  return {};
}

TKeptRead ReadKeptCopy(const TKeptCopy& Copy, qint64 Largest) {
  if (QString problem = KeptCopyProblem(Copy, Largest); !problem.isEmpty()) return {{}, problem};
  QFile file(Copy.FileName);
  if (!file.open(QIODevice::ReadOnly)) return {{}, QStringLiteral("it cannot be read")};
  QByteArray bytes = file.read(Largest + 1);
  if (bytes.size() != file.size() || bytes.size() > Largest) return {{}, QStringLiteral("it cannot be read")};
  if (bytes.size() < Copy.Size) return {{}, QStringLiteral("it is cut short")};
  return {bytes, {}};
}
