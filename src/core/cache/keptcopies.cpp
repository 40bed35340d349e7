#include "cache/keptcopies.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <cerrno>

#include "app/messages.h"
#include "app/replacefile.h"
#include "app/settings.h"
#include "cache/cachefile.h"
#include "cache/history.h"

namespace {

const QString TimeFormat = QStringLiteral("yyyyMMddHHmmsszzz");

// The parts of a kept name after "<CacheID>_"; none for a name that is not ours.
std::optional<TKeptCopy> ParseKeptName(const QString& Name, qsizetype PrefixLength) {
  const QStringList parts = Name.mid(PrefixLength).chopped(5).split(QLatin1Char('_'));
  if (parts.size() != 2) return std::nullopt;
  QDateTime changed = QDateTime::fromString(parts[0], TimeFormat);
  changed.setTimeSpec(Qt::UTC);
  bool sized = false;
  const qint64 size = parts[1].toLongLong(&sized);
  if (!changed.isValid() || !sized || size < 0) return std::nullopt;
  return TKeptCopy{QDateTimeToDateTime(changed), size, CacheDir + QLatin1Char('/') + Name};
}

bool Older(const TKeptCopy& A, const TKeptCopy& B) {
  return A.Changed < B.Changed;
}

// Every page's earlier copies, oldest first, read from the cache folder in one listing and then kept
// current by this file's own keeps and drops: listing a folder of a hundred thousand pages for every
// stored copy made a retrieve all quadratic.
QHash<qint32, std::vector<TKeptCopy>>& Registry() {
  static QString folder;
  static QHash<qint32, std::vector<TKeptCopy>> copies;
  if (folder == CacheDir) return copies;
  folder = CacheDir;
  copies.clear();
  for (const QString& name :
       QDir(CacheDir).entryList({QStringLiteral("*.kept")}, QDir::Files | QDir::Hidden)) {
    const qsizetype bar = name.indexOf(QLatin1Char('_'));
    bool numbered = false;
    const qint32 id = name.left(bar).toInt(&numbered);
    if (bar <= 0 || !numbered || id == 0) continue;
    if (std::optional<TKeptCopy> copy = ParseKeptName(name, bar + 1)) copies[id].push_back(*copy);
  }
  for (std::vector<TKeptCopy>& list : copies) std::sort(list.begin(), list.end(), Older);
  return copies;
}

}  // namespace

QString KeptCopyName(qint32 CacheID, TDateTime Changed, qint64 Size) {
  return CacheDir + QLatin1Char('/') + QString::number(CacheID) + QLatin1Char('_') +
         DateTimeToQDateTime(Changed).toString(TimeFormat) + QLatin1Char('_') + QString::number(Size) +
         QStringLiteral(".kept");
}

std::vector<TKeptCopy> KeptCopies(qint32 CacheID) {
  if (CacheID == 0 || CacheDir.isEmpty()) return {};
  auto& registry = Registry();
  const auto found = registry.find(CacheID);
  if (found == registry.end()) return {};
  // A copy removed behind the program's back is forgotten.
  std::erase_if(*found, [](const TKeptCopy& Copy) { return !QFileInfo::exists(Copy.FileName); });
  return *found;
}

QString KeepCurrentCopy(qint32 CacheID, TDateTime Changed) {
  const QFileInfo current(CacheFileName(CacheID));
  if (CacheID == 0 || !current.isFile()) return {};
  const QString kept = KeptCopyName(CacheID, Changed, current.size());
  // A second name for the same bytes: nothing is copied, and the cache file is never without its copy.
  // A kept name already there holds this very copy, left by a run that ended before the copy replaced it.
  const QByteArray from = QFile::encodeName(current.filePath());
  const QByteArray to = QFile::encodeName(kept);
  const bool linked = ::link(from.constData(), to.constData()) == 0;
  const bool alreadyKept = !linked && errno == EEXIST;
  // File systems without hard links get a copy of their own.
  const QString why = SystemReason(errno);
  if (!linked && !alreadyKept && !QFile::copy(current.filePath(), kept)) {
    ReportMessage("The earlier copy " + current.filePath() + " could not be kept as " + kept + ": " + why +
                  ".");
    return {};
  }
  std::vector<TKeptCopy>& copies = Registry()[CacheID];
  if (std::none_of(copies.begin(), copies.end(),
                   [&](const TKeptCopy& Copy) { return Copy.FileName == kept; })) {
    const TKeptCopy copy{Changed, current.size(), kept};
    copies.insert(std::upper_bound(copies.begin(), copies.end(), copy, Older), copy);
  }
  return kept;
}

void DropOldestCopies(qint32 CacheID, int Keep) {
  const std::vector<TKeptCopy> copies = KeptCopies(CacheID);
  const size_t surplus = copies.size() - std::min(copies.size(), static_cast<size_t>(std::max(Keep, 0)));
  if (surplus == 0) return;
  for (size_t k = 0; k < surplus; ++k) QFile::remove(copies[k].FileName);
  std::vector<TKeptCopy>& kept = Registry()[CacheID];
  kept.erase(kept.begin(), kept.begin() + static_cast<qsizetype>(surplus));
}

void DropKeptCopies(qint32 CacheID) {
  DropOldestCopies(CacheID, 0);
  DropHistory(CacheID);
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
