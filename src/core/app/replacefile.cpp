#include "app/replacefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>
#include <utility>

namespace {

const QString TemporaryMark = QStringLiteral(".pmtmp-");
constexpr int SuffixLength = 6;

QString RandomSuffix() {
  static const char Letters[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  QString suffix;
  for (int i = 0; i < SuffixLength; ++i)
    suffix += QLatin1Char(Letters[QRandomGenerator::global()->bounded(int(sizeof Letters) - 1)]);
  return suffix;
}

// The temporary file and its descriptor; whatever has not been renamed into place is removed.
class TTemporary {
 public:
  explicit TTemporary(const QString& FileName) {
    for (int attempt = 0; attempt < 100 && Fd < 0; ++attempt) {
      Name = FileName + TemporaryMark + RandomSuffix();
      Fd = ::open(QFile::encodeName(Name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (Fd < 0 && errno != EEXIST) break;
    }
    if (Fd < 0) Error = errno;
    Created = Fd >= 0;
  }
  ~TTemporary() {
    if (Fd >= 0) ::close(Fd);
    if (Created && !Renamed) ::unlink(QFile::encodeName(Name).constData());
  }
  TTemporary(const TTemporary&) = delete;
  TTemporary& operator=(const TTemporary&) = delete;

  int Fd = -1;
  int Error = 0;
  QString Name;
  bool Created = false;
  bool Renamed = false;
};

// The new version keeps the permissions the user gave the old one.
void KeepPermissions(int Fd, const QString& FileName) {
  struct stat old {};
  if (::stat(QFile::encodeName(FileName).constData(), &old) == 0) ::fchmod(Fd, old.st_mode & 07777);
}

// Makes the rename itself durable. Some file systems cannot sync a folder; the new file is in place
// by then either way, so a refusal here is no failure of the write.
void SyncFolder(const QString& FileName) {
  const int fd = ::open(QFile::encodeName(QFileInfo(FileName).absolutePath()).constData(),
                        O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

QString SystemReason(int Error) {
  return QString::fromLocal8Bit(std::strerror(Error));
}

void WriteBytes(QIODevice& Device, const QByteArray& Bytes) {
  // A write cut short by a full disk says nothing; the next one for the rest fails with the reason.
  for (qsizetype done = 0; done < Bytes.size();) {
    const qint64 written = Device.write(Bytes.constData() + done, Bytes.size() - done);
    if (written <= 0) throw TWriteFailure(Device.errorString().toStdString());
    done += written;
  }
}

qsizetype WriteToFd(int Fd, const QByteArray& Bytes) {
  qsizetype done = 0;
  while (done < Bytes.size()) {
    const ssize_t written = ::write(Fd, Bytes.constData() + done, static_cast<size_t>(Bytes.size() - done));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      if (written == 0) errno = ENOSPC;
      break;
    }
    done += written;
  }
  return done;
}

// Puts the complete temporary file in FileName's place.
std::optional<QString> PlaceTemporary(TTemporary& Temporary, const QString& FileName, TDurability Durability,
                                      const TBeforeRename& BeforeRename) {
  if (Durability == TDurability::Synced && ::fsync(Temporary.Fd) != 0) return SystemReason(errno);
  const int fd = std::exchange(Temporary.Fd, -1);
  if (::close(fd) != 0) return SystemReason(errno);
  if (BeforeRename)
    if (std::optional<QString> refused = BeforeRename()) return refused;
  if (::rename(QFile::encodeName(Temporary.Name).constData(), QFile::encodeName(FileName).constData()) != 0)
    return SystemReason(errno);
  Temporary.Renamed = true;
  if (Durability == TDurability::Synced) SyncFolder(FileName);
  return std::nullopt;
}

std::optional<QString> ReplaceFile(const QString& FileName, const std::function<void(QIODevice&)>& Write,
                                   TDurability Durability, const TBeforeRename& BeforeRename) {
  TTemporary temporary(FileName);
  if (temporary.Fd < 0) return SystemReason(temporary.Error);
  KeepPermissions(temporary.Fd, FileName);
  {
    // Unbuffered, so every write reaches the system at once and a refused byte shows at that write.
    QFile device;
    if (!device.open(temporary.Fd, QIODevice::WriteOnly | QIODevice::Unbuffered,
                     QFileDevice::DontCloseHandle))
      return device.errorString();
    try {
      Write(device);
    } catch (const TWriteFailure& Failure) {
      return QString::fromStdString(Failure.what());
    }
    if (!device.flush()) return device.errorString();
  }
  return PlaceTemporary(temporary, FileName, Durability, BeforeRename);
}

std::optional<QString> PlaceFileBytes(const QString& FileName, const QByteArray& Bytes,
                                      const TBeforeRename& BeforeRename) {
  TTemporary temporary(FileName);
  if (temporary.Fd < 0) return SystemReason(temporary.Error);
  if (WriteToFd(temporary.Fd, Bytes) < Bytes.size()) return SystemReason(errno);
  return PlaceTemporary(temporary, FileName, TDurability::Unsynced, BeforeRename);
}

std::optional<QString> ReplaceFileBytes(const QString& FileName, const QByteArray& Bytes,
                                        TDurability Durability, const TBeforeRename& BeforeRename) {
  return ReplaceFile(
      FileName, [&Bytes](QIODevice& Device) { WriteBytes(Device, Bytes); }, Durability, BeforeRename);
}

bool IsOurTemporaryName(const QString& Name) {
  static const QRegularExpression Ours(
      QStringLiteral("^(.+\\.pmtmp-[0-9a-z]{%1}|[0-9]+\\.cac\\.new)$").arg(SuffixLength));
  return Ours.match(Name).hasMatch();
}

void RemoveStaleTemporaries(const QString& Folder) {
  const QDir folder(Folder);
  for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
    if (IsOurTemporaryName(name)) QFile::remove(folder.filePath(name));
}
