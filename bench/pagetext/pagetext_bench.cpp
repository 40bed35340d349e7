// The text-mode comparison of one new copy against the old copy's kept text form, on a generated news
// page of about KB kilobytes: the new copy parsed once, then compared with dates, times and counters
// excused.
//   pagetext_bench KB ROUNDS   prints the median milliseconds of a parse alone and of parse and compare
#include <QByteArray>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "views/pagetext.h"
#include "views/textcompare.h"

namespace {

QByteArray NewsPage(int Kilobytes, int Minute) {
  QByteArray page =
      "HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
      "<!DOCTYPE html><html lang=\"en\"><head><title>Town news</title>"
      "<script nonce=\"abc\">window.x = {a: 1};</script><link rel=stylesheet href=/s.css?v=3></head><body>";
  for (int i = 0; page.size() < Kilobytes * 1024; ++i) {
    page +=
        "<article class=\"post\" id=\"p" + QByteArray::number(i) + "\"><h2><a href=\"/story/" +
        QByteArray::number(i) + "?utm_source=home\">Council meets about the bridge, part " +
        QByteArray::number(i) +
        "</a></h2><p class=\"meta\"><time>10:" + QByteArray::number(10 + Minute % 50) +
        "</time> &middot; Dec 21, 2026 &middot; <span>" + QByteArray::number(70 + Minute) +
        " comments</span></p><p>The council met on Tuesday and agreed that the old bridge, which has stood "
        "since 1911, needs work costing $4.2 million. Residents said the plan was &quot;long overdue&quot;."
        "</p><img src=\"/img/" +
        QByteArray::number(i) + ".jpg?v=" + QByteArray::number(Minute) +
        "\" alt=\"\"><div hidden>tracking</div></article>\n";
  }
  return page + "</body></html>";
}

double Median(std::vector<double> Values) {
  std::sort(Values.begin(), Values.end());
  return Values[Values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int kilobytes = argc > 1 ? atoi(argv[1]) : 2048;
  const int rounds = argc > 2 ? atoi(argv[2]) : 21;
  const QByteArray old = NewsPage(kilobytes, 0);
  TPageText oldText = ReadPageText(old);
  NoteNoise(oldText);
  std::vector<double> parse, compare;
  int changed = 0;
  for (int round = 1; round <= rounds; ++round) {
    const QByteArray fresh = NewsPage(kilobytes, round);
    QElapsedTimer timer;
    timer.start();
    TPageText newText = ReadPageText(fresh);
    parse.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    NoteNoise(newText);
    const TTextVerdict verdict = CompareTexts(newText, oldText, {true, {}, {}});
    compare.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    changed += verdict.Changed;
  }
  std::printf(
      "%d KB page (%lld bytes): parse %.2f ms, parse and compare %.2f ms (median of %d); %d counted as "
      "changed\n",
      kilobytes, static_cast<long long>(old.size()), Median(parse), Median(compare), rounds, changed);
  return changed == 0 ? 0 : 1;
}
