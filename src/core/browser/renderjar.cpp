/*
 * Carries the browser's log-in cookies from one run to the next in a private JSON file. Cookies
 * reads that file on first use, through ReadPrivateFile and ParseCookieJar, and a refused file
 * leaves the jar empty with a reason for TakeRefusal. Keep goes the other way: it filters the
 * browser's report, compares it with what is held and replaces the file. Once reading, keeping or
 * forgetting has set Loaded, memory counts and the file is not read again.
 */
#include "browser/renderjar.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileDevice>
#include <QJsonDocument>
#include <QJsonObject>

#include "app/replacefile.h"
#include "browser/launchbrowser.h"
#include "browser/renderbrowser.h"

namespace {

const QString JarKey = QStringLiteral("pagemole-login-cookies");
// Must not be 0: a missing or non-numeric marker reads as 0 and would then pass as ours.
constexpr int JarVersion = 1;

// The fields of a cookie that Storage.setCookies takes; whatever else getCookies tells is derived.
const char* const KeptFields[] = {"name",    "value",        "domain",     "path",
                                  "secure",  "httpOnly",     "sameSite",   "priority",
                                  "expires", "sourceScheme", "sourcePort", "partitionKey"};

// A value that is no object becomes an empty one and fails at "name". An empty value or path is
// accepted, an empty name or domain is not.
bool IsCookie(const QJsonValue& Value) {
  const QJsonObject cookie = Value.toObject();
  for (const char* field : {"name", "value", "domain", "path"})
    if (!cookie.value(QLatin1String(field)).isString()) return false;
  return !cookie.value("name").toString().isEmpty() && !cookie.value("domain").toString().isEmpty();
}

// The file's bytes, or why they are not taken: it must be a plain file of the user's that nobody
// else may open, since it holds what logs the user in.
std::optional<QByteArray> ReadPrivateFile(const QString& FileName, QString* Fault) {
  // A symbolic link in the file's place is not followed, and the descriptor is not inherited by
  // programs started later.
  const int fd = ::open(QFile::encodeName(FileName).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // No file yet is no fault: Fault stays empty, so the user is told nothing.
    if (errno != ENOENT) *Fault = QStringLiteral("it cannot be opened (%1)").arg(SystemReason(errno));
    return std::nullopt;
  }
  struct stat info {};
  std::optional<QByteArray> bytes;
  // Asked of the open descriptor, so the file checked is the one read. Mode 0640 leaves 040 under
  // the mask and is refused; 0600 leaves 0.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    *Fault = QStringLiteral("it is no plain file");
  else if (info.st_uid != ::geteuid())
    *Fault = QStringLiteral("it belongs to another user");
  else if (info.st_mode & 077)
    *Fault = QStringLiteral("other users may open it");
  else if (info.st_size > MostJarBytes)
    *Fault = QStringLiteral("it is larger than %1 MB").arg(MostJarBytes / (1024 * 1024));
  else {
    QFile file;
    // Asking for one byte past the limit shows a file that grew after its size was checked.
    if (file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) bytes = file.read(MostJarBytes + 1);
    if (!bytes || bytes->size() > MostJarBytes) {
      *Fault = QStringLiteral("it cannot be read");
      bytes.reset();
    }
  }
  ::close(fd);
  return bytes;
}

}  // namespace

TJarRead ParseCookieJar(const QByteArray& Bytes) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(Bytes, &error);
  if (error.error != QJsonParseError::NoError) {
    // A parser that ran out of bytes: the write that made it was cut off.
    const bool cut = error.offset >= Bytes.trimmed().size() && !Bytes.trimmed().isEmpty();
    return {std::nullopt,
            cut ? QStringLiteral("it is cut short") : QStringLiteral("it holds no cookies of ours")};
  }
  const QJsonObject jar = document.object();
  const QJsonArray cookies = jar.value("cookies").toArray();
  // An empty array is a valid jar, but one malformed cookie refuses the whole file.
  if (jar.value(JarKey).toInt() != JarVersion || !jar.value("cookies").isArray() ||
      !std::all_of(cookies.begin(), cookies.end(), IsCookie))
    return {std::nullopt, QStringLiteral("it holds no cookies of ours")};
  return {cookies, {}};
}

QJsonArray CookiesToKeep(const QJsonArray& BrowserCookies) {
  QJsonArray kept;
  for (const QJsonValue& value : BrowserCookies) {
    if (!IsCookie(value)) continue;
    const QJsonObject cookie = value.toObject();
    QJsonObject param;
    for (const char* field : KeptFields) {
      const QJsonValue fieldValue = cookie.value(QLatin1String(field));
      if (!fieldValue.isUndefined()) param.insert(QLatin1String(field), fieldValue);
    }
    // Looked up in the browser's object, since "session" is not among the fields copied.
    if (cookie.value("session").toBool()) param.remove("expires");
    kept.append(param);
  }
  return kept;
}

QByteArray CookieJarBytes(const QJsonArray& Cookies) {
  return QJsonDocument(QJsonObject{{JarKey, JarVersion}, {"cookies", Cookies}})
      .toJson(QJsonDocument::Compact);
}

QString TCookieJar::FileName() {
  return RenderProfileFolder() + QStringLiteral("/login-cookies.json");
}

const QJsonArray& TCookieJar::Cookies() {
  if (!Loaded) Read();
  return Held;
}

void TCookieJar::Read() {
  // Set before the attempt, so a refused file is not tried again at every call.
  Loaded = true;
  QString fault;
  const std::optional<QByteArray> bytes = ReadPrivateFile(FileName(), &fault);
  if (bytes) {
    TJarRead read = ParseCookieJar(*bytes);
    if (read.Cookies) Held = *read.Cookies;
    fault = read.Fault;
  }
  if (!fault.isEmpty())
    Refusal = QStringLiteral(
                  "The log-ins kept for rendering in %1 were not read: %2. Pages are rendered "
                  "without them.")
                  .arg(FileName(), fault);
}

std::optional<QString> TCookieJar::TakeRefusal() {
  return std::exchange(Refusal, std::nullopt);
}

std::optional<QString> TCookieJar::Keep(const QJsonArray& BrowserCookies) {
  const QJsonArray cookies = CookiesToKeep(BrowserCookies);
  // Without the Loaded test, an empty report before the first read would equal the empty Held and
  // leave the old file's cookies for the next start. The comparison heeds order, so the same
  // cookies rearranged are written again.
  if (Loaded && cookies == Held) return std::nullopt;
  Loaded = true;
  Held = cookies;
  const QByteArray bytes = CookieJarBytes(cookies);
  // A file the next start would refuse is not written; the cookies still hold for this session.
  if (bytes.size() > MostJarBytes)
    return QStringLiteral("they are larger than %1 MB").arg(MostJarBytes / (1024 * 1024));
  if (!MakePrivateFolder(RenderProfileFolder()))
    return QStringLiteral("its folder %1 could not be made").arg(RenderProfileFolder());
  return ReplaceFile(FileName(), [&bytes](QIODevice& Device) {
    // Made for the user alone before a byte is in it.
    if (auto* file = dynamic_cast<QFileDevice*>(&Device); !file || ::fchmod(file->handle(), 0600) != 0)
      throw TWriteFailure("its permissions could not be set");
    WriteBytes(Device, bytes);
  });
}

void TCookieJar::Forget() {
  // Counts as loaded, so the next call to Cookies gives the empty jar without looking for the
  // file.
  Loaded = true;
  Held = QJsonArray();
  Refusal.reset();
  QFile::remove(FileName());
}
