#pragma once
// A generated news page of about KB kilobytes, whose minute changes only its noise: times, counts of
// comments and a cache-busting image parameter, in numbers of the same width.
#include <QByteArray>
#include <QString>
#include <QStringEncoder>

inline QString Article(int Index, int Minute) {
  const QString i = QString::number(Index);
  // The minute changes only the page's noise, in numbers of the same width.
  const QString minute = QString::number(10 + Minute % 50);
  return "<article class=\"post\" id=\"p" + i + "\"><h2><a href=\"/story/" + i +
         "?utm_source=home\">Council meets about the bridge in Z\u00fcrich, part " + i +
         "</a></h2><p class=\"meta\"><time>10:" + minute + "</time> &middot; Dec 21, 2026 &middot; <span>" +
         QString::number(70 + Minute % 20) +
         " comments</span></p><p>The council met on Tuesday and agreed that the old bridge, which has "
         "stood since 1911, needs work costing \u20ac4.2 million. Residents of the caf\u00e9 quarter said "
         "the "
         "plan was &quot;long overdue&quot;.</p><img src=\"/img/" +
         i + ".jpg?v=" + minute + "\" alt=\"\"><div hidden>tracking</div></article>\n";
}

inline QString NewsBody(int Kilobytes, int Minute) {
  QString body =
      "<!DOCTYPE html><html lang=\"en\"><head><title>Town news</title>"
      "<script nonce=\"abc\">window.x = {a: 1};</script><link rel=stylesheet href=/s.css?v=3></head><body>";
  for (int i = 0; body.size() < Kilobytes * 1024; ++i) body += Article(i, Minute);
  return body + "</body></html>";
}

inline QByteArray Encoded(const QString& Body, const QByteArray& Charset) {
  QStringEncoder encoder(Charset.constData());
  return encoder(Body);
}

inline QByteArray Response(const QByteArray& Body, const QByteArray& Charset) {
  return "HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=" + Charset + "\r\n\r\n" + Body;
}
