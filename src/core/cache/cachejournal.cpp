/*
 * Keeps one append-only descriptor on the journal and tracks in Size how many bytes of it are
 * whole lines. Restart or Continue must open it before Append can write. A failure that leaves the
 * file's end in doubt closes it, and later appends then return the stored reason until one of
 * those two succeeds.
 */
#include "cache/cachejournal.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

#include "app/replacefile.h"
#include "app/settings.h"
#include "cache/indexread.h"

QString CacheJournalFileName() {
  return CacheDir + QStringLiteral("/index.journal");
}

TCacheJournal::~TCacheJournal() {
  Close();
}

void TCacheJournal::Close() {
  if (Fd >= 0) ::close(Fd);
  Fd = -1;
  Size = 0;
  StartSize = -1;
}

std::optional<QString> TCacheJournal::Refused(const QString& Why) {
  Close();
  Problem = "the cache index journal " + CacheJournalFileName() + " cannot be written: " + Why;
  return Problem;
}

std::optional<QString> TCacheJournal::Restart(const QByteArray& IndexFingerprint) {
  Close();
  const QByteArray name = QFile::encodeName(CacheJournalFileName());
  // Removed rather than emptied, so a journal the user made read-only does not stay so.
  if (::unlink(name.constData()) != 0 && errno != ENOENT) return Refused(SystemReason(errno));
  Fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0666);
  if (Fd < 0) return Refused(SystemReason(errno));
  // Append can fail with the descriptor still open, so it is closed here: no item line may follow
  // a missing anchor.
  if (const std::optional<QString> refused = Append(JournalAnchor(IndexFingerprint))) {
    Close();
    Problem = *refused;
    ::unlink(name.constData());
    return refused;
  }
  StartSize = Size;
  return std::nullopt;
}

std::optional<QString> TCacheJournal::Continue(qint64 Kept) {
  Close();
  Fd = ::open(QFile::encodeName(CacheJournalFileName()).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (Fd < 0 || ::ftruncate(Fd, Kept) != 0) return Refused(SystemReason(errno));
  // StartSize stays -1 from Close, so Fresh() is false even if Kept covers only the anchor.
  Size = Kept;
  return std::nullopt;
}

std::optional<QString> TCacheJournal::Append(const QByteArray& Lines) {
  if (Fd < 0)
    return Problem.isEmpty() ? "the cache index journal " + CacheJournalFileName() + " is not open" : Problem;
  if (WriteToFd(Fd, Lines) < Lines.size()) {
    // A full disk takes part of a write and refuses the rest; no cut line may stay before the next.
    const QString why = SystemReason(errno);
    // With Size 500 and 25 of 40 bytes taken, the file goes back from 525 to 500.
    if (::ftruncate(Fd, Size) != 0) return Refused(why);
    return "the cache index journal " + CacheJournalFileName() + " cannot be written: " + why;
  }
  Size += Lines.size();
  return std::nullopt;
}
