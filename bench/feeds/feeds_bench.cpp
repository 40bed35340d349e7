// The text-mode comparison of a feed by entry: an RSS feed of ENTRIES items, each with an HTML
// description, read as the kept old copy once; then each round a new copy with one entry added, a new
// build date and the entries in another order is read and compared. Beside it, libxml2 alone parsing the
// same body, the least any reading of the feed through its XML reader can cost.
//   feeds_bench ENTRIES ROUNDS   prints the median milliseconds of each
#include <libxml/parser.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "benchtimes.h"
#include "compare/pagetext.h"
#include "compare/textcompare.h"

namespace {

QByteArray Feed(int Entries, int Round) {
  QByteArray body =
      "<?xml version=\"1.0\"?>\n<rss version=\"2.0\"><channel><title>Town news</title>"
      "<lastBuildDate>Mon, 21 Dec 2026 10:" +
      QByteArray::number(10 + Round % 50) + ":00 GMT</lastBuildDate>\n";
  for (int k = 0; k < Entries + Round; ++k) {
    // Each round adds an entry at the top and turns the order of the rest around.
    const int i = Round % 2 ? k : Entries + Round - 1 - k;
    const QByteArray n = QByteArray::number(i);
    body +=
        "<item><title>Council meets about the bridge, part " + n +
        "</title><link>https://news.example/story/" + n + "</link><guid>https://news.example/story/" + n +
        "</guid><pubDate>Mon, 21 Dec 2026 09:00:00 GMT</pubDate><description>&lt;p&gt;The council met on "
        "Tuesday and agreed that the old bridge, which has stood since 1911, needs &lt;b&gt;work&lt;/b&gt; "
        "costing 4.2 million.&lt;/p&gt;</description></item>\n";
  }
  return "HTTP/1.0 200 OK\r\nContent-Type: application/rss+xml\r\n\r\n" + body + "</channel></rss>\n";
}

}  // namespace

int main(int argc, char** argv) {
  const int entries = argc > 1 ? atoi(argv[1]) : 10000;
  const int rounds = argc > 2 ? atoi(argv[2]) : 11;
  const QByteArray old = Feed(entries, 0);
  const TPageText oldText = ReadPageText(old);
  std::vector<double> read, compare, libxml;
  int counted = 0;
  for (int round = 1; round <= rounds; ++round) {
    const QByteArray fresh = Feed(entries, round);
    QElapsedTimer timer;
    timer.start();
    const TPageText newText = ReadPageText(fresh);
    read.push_back(Milliseconds(timer));
    const TTextVerdict verdict = CompareTexts(newText, oldText, {});
    compare.push_back(Milliseconds(timer));
    counted +=
        verdict.Why == "changed: " + QString::number(round) + (round == 1 ? " new entry" : " new entries");
    timer.restart();
    const qsizetype bodyStart = fresh.indexOf("\r\n\r\n") + 4;
    xmlDoc* doc =
        xmlReadMemory(fresh.constData() + bodyStart, static_cast<int>(fresh.size() - bodyStart), nullptr,
                      nullptr, XML_PARSE_NONET | XML_PARSE_RECOVER | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    libxml.push_back(Milliseconds(timer));
    if (!doc) return 2;
    xmlFreeDoc(doc);
  }
  std::printf(
      "%d entries (%lld bytes): read %.2f ms, read and compare %.2f ms, libxml2 parse alone %.2f ms "
      "(median of %d); %d of %d rounds counted just the new entries\n",
      entries, static_cast<long long>(old.size()), Median(read), Median(compare), Median(libxml), rounds,
      counted, rounds);
  return counted == rounds ? 0 : 1;
}
