#pragma once
// The dates, times and counters in a page's text: what changes on every visit without the page having
// changed. Every other number (a price, a figure in prose, a bare year) is no noise.
#include <QByteArray>
#include <QString>
#include <vector>

enum class TNoiseKind { DateTime, Counter };

struct TNoiseSpan {
  qsizetype Start;  // bytes of the UTF-8 text
  qsizetype End;
  TNoiseKind Kind;
};

// Month and day names and the words counts stand beside are known in English, in the language Lang
// names (a lang attribute such as "de-AT") and in the user's locale. Counters are the counts that the
// page's layout shows as such (pagetext's LayoutCounters), in order. The spans are in order and do not
// overlap.
std::vector<TNoiseSpan> FindNoise(const QByteArray& Utf8, const QString& Lang,
                                  const std::vector<TNoiseSpan>& Counters = {});
