/*
 * Keeps one file of bytes per CacheID in the cache directory and answers a failure with less or
 * nothing, not with an error. Reading gives back what it got, and writing removes what it could
 * not finish. A CacheID of 0 makes reading, writing and dropping do nothing.
 */
#include "cache/textforms.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

#include "app/replacefile.h"
#include "app/settings.h"
#include "cache/cachefile.h"

namespace {

// A copy's text is at most about twice its bytes (a single-byte character set read as UTF-8), with its
// origins, spans and key beside it.
qint64 LargestTextForm() {
  return 4 * LargestCacheFile() + 65536;
}

QByteArray NativeName(qint32 CacheID) {
  return QFile::encodeName(TextFormFileName(CacheID));
}

}  // namespace

QString TextFormFileName(qint32 CacheID) {
  return CacheDir + QLatin1Char('/') + QString::number(CacheID) + QStringLiteral(".form");
}

QByteArray ReadTextFormFile(qint32 CacheID) {
  if (CacheID == 0) return {};
  const int fd = ::open(NativeName(CacheID).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  QByteArray bytes;
  struct stat info {};
  // The size is checked before the buffer is allocated, so an oversized file costs no memory.
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= LargestTextForm()) {
    bytes.resize(static_cast<qsizetype>(info.st_size));
    qsizetype done = 0;
    while (done < bytes.size()) {
      const ssize_t got = ::read(fd, bytes.data() + done, static_cast<size_t>(bytes.size() - done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      done += got;
    }
    // Had the file shrunk since fstat, the part never read is cut off here.
    bytes.truncate(done);
  }
  ::close(fd);
  return bytes;
}

void WriteTextFormFile(qint32 CacheID, const QByteArray& Bytes) {
  if (CacheID == 0) return;
  const QByteArray name = NativeName(CacheID);
  const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return;
  // Without O_TRUNC the old length stays during the write, so the cut must follow it: 500 bytes
  // over an old 800 leave 300 stale ones until ftruncate.
  const bool written = WriteToFd(fd, Bytes) == Bytes.size() && ::ftruncate(fd, Bytes.size()) == 0;
  if (::close(fd) != 0 || !written) ::unlink(name.constData());
}

void DropTextFormFile(qint32 CacheID) {
  if (CacheID != 0) ::unlink(NativeName(CacheID).constData());
}
