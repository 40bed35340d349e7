#pragma once
// An item's own rules for comparing its copies, beyond the byte rules every item has, and their one
// written form: percent-encoded, so it holds no blank, quote, "<" or ">" and travels inside a bookmark
// attribute as well as in the rules file.
#include <QByteArray>
#include <QStringList>
#include <optional>

// Values of `Retrieve/CompareMode` and of an item's own choice.
inline constexpr qint32 CompareBytes = 0;
inline constexpr qint32 CompareText = 1;
inline constexpr qint32 AsGlobalSetting = -1;

struct TCompareRules {
  qint32 CompareMode = AsGlobalSetting;  // or CompareBytes, CompareText
  qint32 IgnoreDates = AsGlobalSetting;  // or 0, 1
  QStringList WatchOnly;                 // CSS selectors; one starting with "/" is XPath 1.0
  QStringList Ignore;                    // CSS selectors of parts to leave out
  QStringList IgnoreText;                // regular expressions
  QStringList CountOnlyWhen;             // texts, or regular expressions written between slashes
  QStringList NumberConditions;          // "price: .price below 50", "... changes by at least 10 %"
  QStringList JsonPaths;                 // "Watch the JSON at": paths such as $.items[*].price
  qint32 Render = AsGlobalSetting;       // rendered by the browser: 1, or 0 read as it comes
  QString WaitFor;                       // a CSS selector a rendered page is waited for; empty: none
  // Fields of a key this version does not know (written by a newer one), as they stood: kept and written
  // back, never acted on.
  QByteArrayList Unknown;

  bool IsDefault() const { return *this == TCompareRules(); }
  bool operator==(const TCompareRules&) const = default;
};

QByteArray EncodeCompareRules(const TCompareRules& Rules);
// None when the text is not one EncodeCompareRules could have written.
std::optional<TCompareRules> DecodeCompareRules(const QByteArray& Encoded);
