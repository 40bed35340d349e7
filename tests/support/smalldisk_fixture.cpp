/*
 * Mounts a size-limited tmpfs over a temporary folder, so that tests can run into a full disk. A
 * failed mount only leaves a reason, so a test asks Mounted() first.
 */
#include "smalldisk_fixture.h"

#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>

TSmallDisk::TSmallDisk(qint64 SizeBytes) {
  if (geteuid() != 0) {
    Reason = QStringLiteral("a tmpfs can only be mounted as root");
    return;
  }
  const QByteArray options = "size=" + QByteArray::number(SizeBytes);
  if (::mount("tmpfs", QFile::encodeName(Dir.path()).constData(), "tmpfs", 0, options.constData()) != 0) {
    Reason = QStringLiteral("mounting a tmpfs is not allowed here: ") +
             QString::fromLocal8Bit(std::strerror(errno));
    return;
  }
  IsMounted = true;
}

void TSmallDisk::Fill(qint64 FreeBytes) {
  struct statvfs disk {};
  ::statvfs(QFile::encodeName(Dir.path()).constData(), &disk);
  // f_bavail counts blocks of f_frsize bytes: 256 blocks of 4096 are 1048576 bytes.
  const qint64 available = static_cast<qint64>(disk.f_bavail) * static_cast<qint64>(disk.f_frsize);
  QFile filler(Path("filler"));
  if (filler.open(QIODevice::WriteOnly))
    filler.write(QByteArray(std::max<qint64>(0, available - FreeBytes), 'f'));
}

TSmallDisk::~TSmallDisk() {
  // Runs before the member Dir is destroyed, so the folder is unmounted before QTemporaryDir
  // removes it. MNT_DETACH works even while files are open.
  if (IsMounted) ::umount2(QFile::encodeName(Dir.path()).constData(), MNT_DETACH);
}

QString TSmallDisk::Path(const QString& Name) const {
  return Name.isEmpty() ? Dir.path() : Dir.path() + QLatin1Char('/') + Name;
}
