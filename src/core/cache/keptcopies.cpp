#include "cache/keptcopies.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>

#include "app/messages.h"
#include "app/settings.h"
#include "cache/cachefile.h"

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

}  // namespace

QString KeptCopyName(qint32 CacheID, TDateTime Changed, qint64 Size) {
  return CacheDir + QLatin1Char('/') + QString::number(CacheID) + QLatin1Char('_') +
         DateTimeToQDateTime(Changed).toString(TimeFormat) + QLatin1Char('_') + QString::number(Size) +
         QStringLiteral(".kept");
}

std::vector<TKeptCopy> KeptCopies(qint32 CacheID) {
  std::vector<TKeptCopy> copies;
  if (CacheID == 0 || CacheDir.isEmpty()) return copies;
  const QString prefix = QString::number(CacheID) + QLatin1Char('_');
  const QStringList names =
      QDir(CacheDir).entryList({prefix + QStringLiteral("*.kept")}, QDir::Files | QDir::Hidden);
  for (const QString& name : names)
    if (std::optional<TKeptCopy> copy = ParseKeptName(name, prefix.size())) copies.push_back(*copy);
  std::sort(copies.begin(), copies.end(),
            [](const TKeptCopy& A, const TKeptCopy& B) { return A.Changed < B.Changed; });
  return copies;
}

QString KeepCurrentCopy(qint32 CacheID, TDateTime Changed) {
  const QFileInfo current(CacheFileName(CacheID));
  if (CacheID == 0 || !current.isFile()) return {};
  const QString kept = KeptCopyName(CacheID, Changed, current.size());
  // A second name for the same bytes: nothing is copied, and the cache file is never without its copy.
  // A kept name already there holds this very copy, left by a run that ended before the copy replaced it.
  const QByteArray from = QFile::encodeName(current.filePath());
  const QByteArray to = QFile::encodeName(kept);
  if (::link(from.constData(), to.constData()) == 0 || errno == EEXIST) return kept;
  // File systems without hard links get a copy of their own.
  if (QFile::copy(current.filePath(), kept)) return kept;
  ReportMessage("Error trying to keep an earlier copy of " + current.filePath() + ".");
  return {};
}

void DropOldestCopies(qint32 CacheID, int Keep) {
  const std::vector<TKeptCopy> copies = KeptCopies(CacheID);
  const qsizetype surplus = static_cast<qsizetype>(copies.size()) - std::max(Keep, 0);
  for (qsizetype k = 0; k < surplus; ++k) QFile::remove(copies[static_cast<size_t>(k)].FileName);
}

void DropKeptCopies(qint32 CacheID) {
  DropOldestCopies(CacheID, 0);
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

TKeptRead ReadKeptCopy(const TKeptCopy& Copy) {
  const QFileInfo info(Copy.FileName);
  if (!info.exists()) return {{}, QStringLiteral("it is missing")};
  if (Copy.Size > LargestCacheFile() || info.size() > LargestCacheFile())
    return {{}, QStringLiteral("it is larger than the cache holds")};
  QFile file(Copy.FileName);
  if (!info.isFile() || !file.open(QIODevice::ReadOnly)) return {{}, QStringLiteral("it cannot be read")};
  QByteArray bytes = file.read(LargestCacheFile() + 1);
  if (bytes.size() != info.size()) return {{}, QStringLiteral("it cannot be read")};
  if (bytes.size() < Copy.Size) return {{}, QStringLiteral("it is cut short")};
  return {bytes, {}};
}
