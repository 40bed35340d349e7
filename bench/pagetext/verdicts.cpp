// Prints, for the benchmarks' pages, what the text-mode comparison makes of them: for each pair of copies
// the verdict, its place and its account, and for each copy a digest of its text, of the origin of every
// byte and of the noise found in it. same_verdicts.sh builds it at two commits and compares the output.
// It is built against older trees too, so it reads an origin through whichever accessor the tree has.
//   pagetext_verdicts   prints one line per pair
#include <QCryptographicHash>
#include <cstdio>

#include "compare/rulescompare.h"
#include "compare/textcompare.h"
#include "newspage.h"

namespace {

template <typename TPage>
quint32 OriginOf(const TPage& Page, qsizetype At) {
  if constexpr (requires { Page.OriginAt(At); })
    return Page.OriginAt(At);
  else
    return Page.Origin[static_cast<size_t>(At)];
}

QByteArray Digest(const QByteArray& Copy) {
  TPageText text = ReadPageText(Copy);
  NoteNoise(text);
  QCryptographicHash hash(QCryptographicHash::Sha1);
  hash.addData(text.Text);
  for (qsizetype i = 0; i < text.Text.size(); ++i) hash.addData(QByteArray::number(OriginOf(text, i)) + ',');
  for (const TNoiseSpan& span : text.Noise)
    hash.addData(QByteArray::number(span.Start) + '-' + QByteArray::number(span.End) + ',');
  return hash.result().toHex().left(16);
}

void Pair(const QByteArray& Name, const QByteArray& New, const QByteArray& Old) {
  TCompareRules rules;
  rules.CompareMode = CompareText;
  rules.IgnoreDates = 1;
  const TRulesComparison comparison = CompareByRules(New, Old, rules, false);
  std::printf("%s %d %d (%s) %s %s\n", Name.constData(), comparison.Change.Changed,
              comparison.Change.ChangePos, qPrintable(comparison.Note), Digest(New).constData(),
              Digest(Old).constData());
}

// A page of the whole-process benchmark: the same line over and over, with its mark when it has one.
QByteArray LinePage(int Index, int Size, int Mark) {
  const QByteArray line = "<p>page " + QByteArray::number(Index) +
                          (Mark ? " (" + QByteArray::number(Mark) + ")" : QByteArray()) +
                          ", a line of text to fill it up with.</p>\n";
  return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + QByteArray::number(Size) +
         "\r\n\r\n" + line.repeated(Size / line.size() + 1).left(Size);
}

}  // namespace

int main() {
  for (const QByteArray charset : {"utf-8", "windows-1252", "iso-8859-1"})
    for (const int kilobytes : {20, 200}) {
      const QByteArray old = Response(Encoded(NewsBody(kilobytes, 0), charset), charset);
      const QByteArray name = "news-" + charset + '-' + QByteArray::number(kilobytes);
      for (const int minute : {1, 7}) {
        const QByteArray noise = Response(Encoded(NewsBody(kilobytes, minute), charset), charset);
        Pair(name + "-noise" + QByteArray::number(minute), noise, old);
        QString edited = NewsBody(kilobytes, minute);
        edited.replace(edited.indexOf(QStringLiteral("1911"), edited.size() / (minute + 1)), 4,
                       QStringLiteral("1912"));
        Pair(name + "-edit" + QByteArray::number(minute), Response(Encoded(edited, charset), charset), old);
      }
    }
  for (const int size : {2048, 9000, 40960})
    for (const int index : {1, 77}) {
      const QByteArray name = "lines-" + QByteArray::number(index) + '-' + QByteArray::number(size);
      Pair(name, LinePage(index, size, 1), LinePage(index, size, 0));
    }
  return 0;
}
