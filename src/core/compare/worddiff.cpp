#include "compare/worddiff.h"

#include <QHash>
#include <QStringView>
#include <dtl/dtl.hpp>

namespace {

struct TWord {
  qsizetype Start = 0;  // of the white space in front of it
  qsizetype WordStart = 0;
  qsizetype End = 0;
};

struct TSplitText {
  const QString& Text;
  std::vector<TWord> Words;
  std::vector<int> Ids;  // equal words have equal ids across both texts
};

void SplitWords(TSplitText& Split, QHash<QStringView, int>& Ids) {
  const QString& text = Split.Text;
  qsizetype k = 0;
  while (k < text.size()) {
    const qsizetype start = k;
    while (k < text.size() && text[k].isSpace()) ++k;
    if (k == text.size()) break;
    const qsizetype wordStart = k;
    while (k < text.size() && !text[k].isSpace()) ++k;
    Split.Words.push_back({start, wordStart, k});
    const QStringView word = QStringView(text).sliced(wordStart, k - wordStart);
    auto id = Ids.constFind(word);
    if (id == Ids.constEnd()) id = Ids.insert(word, static_cast<int>(Ids.size()));
    Split.Ids.push_back(id.value());
  }
}

// Builds the merged text one word at a time.
class TMerger {
 public:
  explicit TMerger(TWordDiff& AResult) : Result(AResult) {}

  void Same(const TSplitText& From, size_t Index) { Add(From, Index, nullptr); }
  void Changed(const TSplitText& From, size_t Index, TDiffKind Kind) { Add(From, Index, &Kind); }
  void Finish(const TSplitText& New) {
    const qsizetype tail = New.Words.empty() ? 0 : New.Words.back().End;
    Result.Text += QStringView(New.Text).sliced(tail);
  }

 private:
  void Add(const TSplitText& From, size_t Index, const TDiffKind* Kind) {
    const TWord& word = From.Words[Index];
    QString& text = Result.Text;
    text += QStringView(From.Text).sliced(word.Start, word.WordStart - word.Start);
    // A deleted word and the inserted one after it must not run together.
    if (word.Start == word.WordStart && !text.isEmpty() && !text.back().isSpace()) text += QLatin1Char(' ');
    const qsizetype start = text.size();
    text += QStringView(From.Text).sliced(word.WordStart, word.End - word.WordStart);
    if (!Kind) {
      InRegion = false;
      return;
    }
    const TDiffSpan span{start, text.size() - start, *Kind};
    Result.Marks.push_back(span);
    if (InRegion)
      Result.Regions.back().Length = text.size() - Result.Regions.back().Start;
    else
      Result.Regions.push_back(span);
    InRegion = true;
  }

  TWordDiff& Result;
  bool InRegion = false;
};

}  // namespace

TWordDiff WordDiff(const QString& Old, const QString& New) {
  QHash<QStringView, int> ids;
  TSplitText oldText{Old, {}, {}}, newText{New, {}, {}};
  SplitWords(oldText, ids);
  SplitWords(newText, ids);

  // Pages mostly change in a few places: the common start and end need no search.
  const size_t oldCount = oldText.Ids.size(), newCount = newText.Ids.size();
  size_t head = 0;
  while (head < oldCount && head < newCount && oldText.Ids[head] == newText.Ids[head]) ++head;
  size_t tail = 0;
  while (tail < oldCount - head && tail < newCount - head &&
         oldText.Ids[oldCount - 1 - tail] == newText.Ids[newCount - 1 - tail])
    ++tail;

  TWordDiff result;
  TMerger merger(result);
  for (size_t k = 0; k < head; ++k) merger.Same(newText, k);
  const std::vector<int> oldMiddle(oldText.Ids.begin() + static_cast<qsizetype>(head),
                                   oldText.Ids.end() - static_cast<qsizetype>(tail));
  const std::vector<int> newMiddle(newText.Ids.begin() + static_cast<qsizetype>(head),
                                   newText.Ids.end() - static_cast<qsizetype>(tail));
  size_t oldAt = head, newAt = head;
  // Within each change the deleted words come first, so a replaced phrase reads as the old words, then
  // the new; the script interleaves them.
  size_t deletedFrom = oldAt, insertedFrom = newAt;
  const auto flushChange = [&] {
    for (; deletedFrom < oldAt; ++deletedFrom) merger.Changed(oldText, deletedFrom, TDiffKind::Deleted);
    for (; insertedFrom < newAt; ++insertedFrom) merger.Changed(newText, insertedFrom, TDiffKind::Inserted);
  };
  if (!oldMiddle.empty() && !newMiddle.empty()) {
    dtl::Diff<int> diff(oldMiddle, newMiddle);
    // Past the library's bound on the search, the rest counts as replaced: a page whose every word
    // changed would otherwise take seconds.
    diff.onUnserious();
    diff.compose();
    for (const auto& [id, info] : diff.getSes().getSequence()) {
      if (info.type == dtl::SES_COMMON) {
        flushChange();
        merger.Same(newText, newAt);
        deletedFrom = ++oldAt;
        insertedFrom = ++newAt;
      } else if (info.type == dtl::SES_DELETE) {
        ++oldAt;
      } else {
        ++newAt;
      }
    }
  }
  oldAt = oldCount - tail;
  newAt = newCount - tail;
  flushChange();
  for (; newAt < newCount; ++newAt) merger.Same(newText, newAt);
  merger.Finish(newText);
  return result;
}
