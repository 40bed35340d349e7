#pragma once
// Numbers as pages write them: prices with currency signs and thousands separators in the page's
// language and in English ("1.299,00 €", "$1,299.00", "1 299,00"), shares, plain figures.
#include <QString>
#include <optional>
#include <vector>

struct TNumber {
  double Value = 0;
  QString Text;      // as the notes show it: digits, a point before the decimals ("1299.00")
  qsizetype At = 0;  // where it starts in the text it was read from
};

// Every number in Text, in order. Lang is the page's language ("de-AT"): its decimal separator settles a
// number with one separator before three digits ("1.299" is 1299 in German, 1.299 in English); any other
// form reads the same in every language.
std::vector<TNumber> ReadNumbers(const QString& Text, const QString& Lang);

// The one number in a limit the user typed ("50", "49,99", "£1,000"), read in the user's language;
// none when it holds no number or more than one.
std::optional<TNumber> ReadLimit(const QString& Text);
