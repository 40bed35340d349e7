/*
 * Finds counts in a page's layout, such as the "(4)" of "Alerts (4)", as byte spans of the page's
 * text. Enter and Leave keep a stack of open elements, and Words is told of text just added. A
 * link or button (a holder) is judged as a whole when it closes, loose words inside chrome as they
 * arrive, and a closing block may discard what was found within it. At the end LeaveAll closes
 * what is still open, and Take then hands out the spans whose neighbouring words do not make them
 * a price or a share.
 */
#include "compare/layoutcounters.h"

#include <QRegularExpression>
#include <QString>
#include <algorithm>
#include <string_view>

#include "compare/pageparse.h"
#include "compare/pagetext.h"

namespace {

// Longer than this a link or button holds more than a count and its label.
constexpr qsizetype LongestHolder = 80;

struct TWord {
  qsizetype Start;
  qsizetype End;
};

// Offset is where Text begins in the page's text, and the words' positions are counted from there.
// Runs of blanks give no empty words: "ab  c" at offset 10 gives 10 to 12 and 14 to 15.
std::vector<TWord> SplitWords(std::string_view Text, qsizetype Offset) {
  std::vector<TWord> words;
  for (qsizetype at = 0; at < static_cast<qsizetype>(Text.size());) {
    const size_t end = std::min(Text.find(' ', at), Text.size());
    if (static_cast<qsizetype>(end) > at)
      words.push_back({Offset + at, Offset + static_cast<qsizetype>(end)});
    at = static_cast<qsizetype>(end) + 1;
  }
  return words;
}

bool HasAsciiLetter(std::string_view Text) {
  for (char c : Text)
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
  return false;
}

bool HasLetter(std::string_view Text) {
  if (HasAsciiLetter(Text)) return true;
  for (char c : Text)
    if (static_cast<unsigned char>(c) >= 0x80) {
      for (const QChar ch : QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size())))
        if (ch.isLetter()) return true;
      return false;
    }
  return false;
}

bool HasDigit(std::string_view Text) {
  return Text.find_first_of("0123456789") != std::string_view::npos;
}

// A price or a share is no counter: "£ 12", "12 €", "12 %", "12 EUR".
bool IsMoneyOrShare(std::string_view Word) {
  // Of ASCII only "$" is money; most words need no decoding.
  if (Word.find_first_of("$%") != std::string_view::npos) return true;
  if (std::all_of(Word.begin(), Word.end(), [](char C) { return static_cast<unsigned char>(C) < 0x80; }))
    return false;
  const QString word = QString::fromUtf8(Word.data(), static_cast<qsizetype>(Word.size()));
  for (const QChar c : word)
    if (c == '%' || c.category() == QChar::Symbol_Currency) return true;
  return false;
}

// A word beside the count that makes it a price or a share: "£", "%", "EUR". (A whole price beside it,
// "£31.99", is another element's.)
bool IsMoneyOrShareSign(std::string_view Word) {
  // "R$" is listed because its R is no currency sign, so the character test below would refuse it.
  // Codes match in capitals only.
  static const QStringList codes = {"EUR", "USD", "GBP", "CHF", "JPY", "SEK",
                                    "NOK", "DKK", "PLN", "CZK", "R$"};
  const QString word = QString::fromUtf8(Word.data(), static_cast<qsizetype>(Word.size()));
  if (word.isEmpty()) return false;
  if (codes.contains(word)) return true;
  for (const QChar c : word)
    if (c != '%' && c.category() != QChar::Symbol_Currency) return false;
  return true;
}

// An integer, grouped in thousands or shortened ("1 204", "2.3k", "10 mil+"), or one in parentheses.
bool IsBareCount(const QString& Text) {
  // The first form takes "12", "1 204" and "10 mil"; the second takes a decimal only with a
  // suffix, so "2.3k" is a count but "2.3" is not. "2.300" passes as grouped thousands.
  static const QRegularExpression count(
      "^\\(?(?:(?:\\d{1,3}(?:[ ,.'\u2019]\\d{3})+|\\d+)(?:\\s?(?:k|m|b|mil|mio|mln|tsd))?|"
      "\\d+[.,]\\d+\\s?(?:k|m|b|mil|mio|mln|tsd))\\+?\\)?$",
      QRegularExpression::CaseInsensitiveOption);
  return count.match(Text).hasMatch();
}

bool IsDigitChar(char C) {
  return C >= '0' && C <= '9';
}

bool IsCountInParentheses(std::string_view Word) {
  // Three characters at least, so that inside is not empty when its front and back are read.
  if (Word.size() < 3 || Word.front() != '(' || Word.back() != ')') return false;
  const std::string_view inside = Word.substr(1, Word.size() - 2);
  if (!IsDigitChar(inside.front()) || !IsDigitChar(inside.back())) return false;
  for (char c : inside)
    if (!IsDigitChar(c) && c != ',' && c != '.') return false;
  // "(2023)" after a title is its year.
  const bool year = inside.size() == 4 && inside.find_first_of(",.") == std::string_view::npos &&
                    (inside.starts_with("18") || inside.starts_with("19") || inside.starts_with("20") ||
                     inside.starts_with("21"));
  // Only a bare four-digit number from 1800 to 2199 is taken for a year; "(2,023)" and "(2200)"
  // are still counts.
  return !year;
}

}  // namespace

void TLayoutCounters::Enter(const void* Element, quint8 Layout, qsizetype At) {
  // Takes the index the frame is about to get, so it must come before the push to Open.
  if (Layout & LayoutBlock) Blocks.push_back(Open.size());
  Open.push_back({Element, Layout, At, false});
  Holders += (Layout & LayoutHolder) != 0;
  Chrome += (Layout & LayoutChrome) != 0;
}

void TLayoutCounters::Found(qsizetype Start, qsizetype End) {
  // A badge inside a link holds the same count as the link.
  if (!Counters.empty() && Counters.back().End > Start) return;
  // Spans are added in the order of the text and do not overlap. The test against the last one
  // alone, and the removal from the back in Leave, rely on this.
  Counters.push_back({Start, End, TNoiseKind::Counter});
}

void TLayoutCounters::Leave(const void* Element, const std::string& Text) {
  // An element that is not the innermost open one is ignored, so leaving one that was never
  // entered does no harm.
  if (Open.empty() || Open.back().Element != Element) return;
  const TFrame frame = Open.back();
  Open.pop_back();
  const qsizetype end = static_cast<qsizetype>(Text.size());
  Holders -= (frame.Layout & LayoutHolder) != 0;
  Chrome -= (frame.Layout & LayoutChrome) != 0;
  // Chrome no longer includes this block itself, so only an enclosing chrome element spares its
  // counts. An element that is both block and holder is treated as a block and not judged as a
  // holder.
  if (frame.Layout & LayoutBlock) {
    Blocks.pop_back();
    // Running text keeps its numbers, whatever holds them.
    if (frame.OwnWords && Chrome == 0)
      while (!Counters.empty() && Counters.back().Start >= frame.Start) Counters.pop_back();
    return;
  }
  if (!(frame.Layout & LayoutHolder) || end - frame.Start > LongestHolder) return;
  const std::string_view text = std::string_view(Text).substr(frame.Start);
  if (!HasDigit(text)) return;
  std::vector<TWord> content;
  // Signs without a letter or digit are left out, so a heart before "12" does not hide the count.
  // One price or share among the words rules out the whole holder.
  for (const TWord& word : SplitWords(text, frame.Start)) {
    const std::string_view w = std::string_view(Text).substr(word.Start, word.End - word.Start);
    if (w.front() == TargetMark) continue;
    if (IsMoneyOrShare(w)) return;
    if (HasDigit(w) || HasLetter(w)) content.push_back(word);
  }
  if (content.empty()) return;
  // Everything from the first to the last word kept is judged as one piece, which lets "1 204",
  // two words here, match as a single number.
  const qsizetype first = content.front().Start;
  const qsizetype last = content.back().End;
  if (IsBareCount(QString::fromUtf8(Text.data() + first, last - first))) return Found(first, last);
  // "Alerts (4)": a label of words, then the count.
  const std::string_view tail =
      std::string_view(Text).substr(content.back().Start, last - content.back().Start);
  if (!IsCountInParentheses(tail)) return;
  // A number in the label makes the one in parentheses doubtful: "Season 2 (4)" is passed over.
  for (size_t i = 0; i + 1 < content.size(); ++i)
    if (HasDigit(std::string_view(Text).substr(content[i].Start, content[i].End - content[i].Start))) return;
  // The label stays outside the span: with "Alerts (4)" at 100, it runs from 107 to 110.
  Found(content.back().Start, last);
}

void TLayoutCounters::Words(const std::string& Text, qsizetype At) {
  // Words in a holder wait for its Leave. They do not count as the block's own either, so a block
  // made up of links alone keeps its counts.
  if (Holders > 0) return;
  const std::string_view added = std::string_view(Text).substr(At);
  if (Chrome > 0 && HasDigit(added))
    for (const TWord& word : SplitWords(added, At))
      if (IsCountInParentheses(std::string_view(Text).substr(word.Start, word.End - word.Start)))
        Found(word.Start, word.End);
  // Marks the innermost block only, and the mark stays once set. Digits and signs without a letter
  // are no running text.
  if (!Blocks.empty() && !Open[Blocks.back()].OwnWords) Open[Blocks.back()].OwnWords = HasLetter(added);
}

// Passing the innermost element each time satisfies the check in Leave, so every call removes a
// frame and the loop ends.
void TLayoutCounters::LeaveAll(const std::string& Text) {
  while (!Open.empty()) Leave(Open.back().Element, Text);
}

// The word after a count is not yet known when the count is found, so both neighbours are looked
// at here. LeaveAll must have run before, since a block still open has not yet discarded its
// counts.
std::vector<TNoiseSpan> TLayoutCounters::Take(const std::string& Text) {
  std::vector<TNoiseSpan> counters;
  const std::string_view text(Text);
  for (const TNoiseSpan& span : Counters) {
    // Start - 1 is the blank before the count, so the search for the previous word's beginning
    // starts one further back. In "in EUR 12" the count starts at 7, the blank found is at 2, and
    // the previous word is "EUR", which drops the count.
    const size_t before = span.Start > 1 ? text.rfind(' ', span.Start - 2) : std::string_view::npos;
    const qsizetype beforeStart = before == std::string_view::npos ? 0 : static_cast<qsizetype>(before) + 1;
    const std::string_view previous =
        span.Start > 0 ? text.substr(beforeStart, span.Start - 1 - beforeStart) : std::string_view();
    const std::string_view rest = text.substr(std::min<size_t>(span.End + 1, text.size()));
    const std::string_view next = rest.substr(0, std::min(rest.find(' '), rest.size()));
    // A link's target before the count is where the link goes, not what the count is.
    const bool targetBefore = !previous.empty() && previous.front() == TargetMark;
    if ((!targetBefore && IsMoneyOrShareSign(previous)) || IsMoneyOrShareSign(next)) continue;
    counters.push_back(span);
  }
  Counters.clear();
  return counters;
}
