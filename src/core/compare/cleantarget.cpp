#include <QSet>

#include "compare/pagetext.h"

namespace {

// Whether a query parameter carries a session, a visit, an ad rotation or a cache-buster, never what a
// page links to. One table of our own, and the shapes in which sessions and signatures are named.
bool IsDropped(QByteArray Name) {
  static const QSet<QByteArray> dropped = {
      "fbclid",      "gclid",        "dclid", "gclsrc", "msclkid", "yclid",   "igshid", "mc_cid",
      "mc_eid",      "_ga",          "_gl",   "_hsenc", "_hsmi",   "mkt_tok", "sid",    "sig",
      "signature",   "sesskey",      "zenid", "oscsid", "cfid",    "nonce",   "ord",    "correlator",
      "cachebuster", "cache_buster", "cb",    "rnd",    "random",  "_"};
  if (Name.startsWith("utm_") || dropped.contains(Name)) return true;
  // A signed address's signing parameters (X-Amz-Signature, X-Amz-Date, ...) change on every visit.
  if (Name.startsWith("x-amz-") || Name.startsWith("x-goog-")) return true;
  while (Name.startsWith('_')) Name.remove(0, 1);
  // "author" is what a link asks for, not who asks.
  if (Name.startsWith("auth") && !Name.startsWith("author")) return true;
  for (const char* start : {"session", "csrf", "xsrf"})
    if (Name.startsWith(start)) return true;
  for (const char* end : {"token", "nonce", "sessid", "sessionid", "signature"})
    if (Name.endsWith(end)) return true;
  return false;
}

}  // namespace

QByteArray CleanTarget(const QByteArray& Target, bool Image) {
  static const QSet<QByteArray> droppedOnImages = {"v",         "ver", "version", "id",    "t",   "ts",
                                                   "timestamp", "rev", "hash",    "cache", "itok"};
  QByteArray target = Target.trimmed();
  // Most targets carry nothing to drop: they pass untouched.
  if (!target.contains('?') && !target.contains(';') && !target.contains(' ')) return target;
  const qsizetype hash = target.indexOf('#');
  const QByteArray fragment = hash < 0 ? QByteArray() : target.mid(hash);
  if (hash >= 0) target.truncate(hash);
  if (const qsizetype session = target.contains(';') ? target.toLower().indexOf(";jsessionid=") : -1;
      session >= 0) {
    const qsizetype query = target.indexOf('?', session);
    target.remove(session, (query < 0 ? target.size() : query) - session);
  }
  if (const qsizetype question = target.indexOf('?'); question >= 0) {
    const QByteArrayView query = QByteArrayView(target).sliced(question + 1);
    QByteArray cleaned = target.left(question);
    char separator = '?';
    for (qsizetype start = 0; start <= query.size();) {
      qsizetype end = query.indexOf('&', start);
      if (end < 0) end = query.size();
      const QByteArrayView pair = query.sliced(start, end - start);
      start = end + 1;
      if (pair.isEmpty()) continue;
      // A parameter without a value has no name to drop.
      const qsizetype equals = pair.indexOf('=');
      QByteArray name = equals < 0 ? QByteArray() : pair.first(equals).toByteArray().toLower();
      if (name.contains('%')) name = QByteArray::fromPercentEncoding(name).toLower();
      if (IsDropped(name) || (Image && droppedOnImages.contains(name))) continue;
      cleaned += separator;
      cleaned += pair;
      separator = '&';
    }
    target = cleaned;
  }
  target += fragment;
  target.replace(' ', "%20");
  return target;
}
