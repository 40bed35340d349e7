#pragma once
// The cookies the log-in window leaves for the renderer, session cookies included, which chromium never
// keeps past the end of its profile: held in memory and in a file of our own in the renderer's profile,
// so a restart of the program keeps them too.
#include <QByteArray>
#include <QJsonArray>
#include <QString>
#include <optional>

// A file larger than this is refused unread. Chromium keeps about 3,300 cookies of at most 4 kB each.
constexpr qint64 MostJarBytes = 16 * 1024 * 1024;

// The jar's cookies, or why the bytes hold none.
struct TJarRead {
  std::optional<QJsonArray> Cookies;
  QString Fault;
};
TJarRead ParseCookieJar(const QByteArray& Bytes);
// What the browser told of its cookies, as the browser takes them back: the fields it sets a cookie
// by, and no expiry for a session cookie, whose -1 it would read as long past.
QJsonArray CookiesToKeep(const QJsonArray& BrowserCookies);
QByteArray CookieJarBytes(const QJsonArray& Cookies);

class TCookieJar {
 public:
  // "login-cookies.json" in the renderer's profile.
  static QString FileName();

  // Read from the file at the first call, then held. A file refused (not the user's, open to others,
  // cut short, not ours, too large) gives no cookies, and its reason once in Refusal.
  const QJsonArray& Cookies();
  // Why the file was not read; taken once, so the user is told once.
  std::optional<QString> TakeRefusal();
  // Held and written to the file (0600, replaced whole) when they differ from those held; the system's
  // reason when the file could not be written.
  std::optional<QString> Keep(const QJsonArray& BrowserCookies);
  // Nothing held, no file.
  void Forget();

 private:
  void Read();

  bool Loaded = false;
  QJsonArray Held;
  std::optional<QString> Refusal;
};
