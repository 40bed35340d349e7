/*
 * Turns comparison rules into one line of text and back. The line is a series of key=value fields
 * joined by "&", with a one-letter key and a percent-encoded value; default rules give
 * "m=-1&d=-1". Decoding starts from default rules, so an absent field keeps its default, and it
 * gives up on the whole text at the first malformed field. Well-formed fields with other keys pass
 * through both directions untouched.
 */
#include "model/comparerules.h"

#include <QList>

namespace {

// One letter per field keeps a bookmark line short; a list repeats its letter once per entry.
constexpr char ModeKey = 'm';
constexpr char DatesKey = 'd';
constexpr char WatchKey = 'w';
constexpr char IgnoreKey = 'i';
constexpr char TextKey = 't';
constexpr char WhenKey = 'c';
constexpr char NumberKey = 'n';
constexpr char JsonPathKey = 'j';
constexpr char RenderKey = 'r';
constexpr char WaitForKey = 'u';

// Accepts just what toPercentEncoding produces: unreserved characters as they are, and "%"
// followed by two hex digits. "a%2" fails because its escape is cut short.
bool IsPercentEncoded(const QByteArray& Value) {
  for (qsizetype i = 0; i < Value.size(); ++i) {
    const char c = Value[i];
    if (c == '%') {
      if (i + 2 >= Value.size()) return false;
      if (!isxdigit(static_cast<unsigned char>(Value[i + 1])) ||
          !isxdigit(static_cast<unsigned char>(Value[i + 2])))
        return false;
      i += 2;
    } else if (!isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.' && c != '_' && c != '~') {
      return false;
    }
  }
  return true;
}

// Compares the exact bytes, so other spellings of a number, such as "01" or "+1", are refused.
std::optional<qint32> ChoiceValue(const QByteArray& Value) {
  if (Value == "-1") return AsGlobalSetting;
  if (Value == "0") return 0;
  if (Value == "1") return 1;
  return std::nullopt;
}

}  // namespace

QByteArray EncodeCompareRules(const TCompareRules& Rules) {
  QByteArrayList fields;
  const auto add = [&fields](char Key, const QString& Value) {
    // Encoding the value keeps the separators unambiguous: "a&b" under WatchKey is written
    // "w=a%26b", so the split on "&" in DecodeCompareRules cannot break it apart.
    fields << QByteArray(1, Key) + '=' + Value.toUtf8().toPercentEncoding();
  };
  add(ModeKey, QString::number(Rules.CompareMode));
  add(DatesKey, QString::number(Rules.IgnoreDates));
  for (const QString& s : Rules.WatchOnly) add(WatchKey, s);
  for (const QString& s : Rules.Ignore) add(IgnoreKey, s);
  for (const QString& s : Rules.IgnoreText) add(TextKey, s);
  for (const QString& s : Rules.CountOnlyWhen) add(WhenKey, s);
  for (const QString& s : Rules.NumberConditions) add(NumberKey, s);
  for (const QString& s : Rules.JsonPaths) add(JsonPathKey, s);
  // Written only when set, so the rules of an item that does not render read as they always have.
  if (Rules.Render != AsGlobalSetting) add(RenderKey, QString::number(Rules.Render));
  if (!Rules.WaitFor.isEmpty()) add(WaitForKey, Rules.WaitFor);
  // These are whole fields, key and encoding included. Passing them through add would encode them
  // twice, turning "%" into "%25".
  fields << Rules.Unknown;
  return fields.join('&');
}

std::optional<TCompareRules> DecodeCompareRules(const QByteArray& Encoded) {
  TCompareRules rules;
  for (const QByteArray& field : Encoded.split('&')) {
    // Empty text splits into one empty field and is refused here. "w=" passes and adds an empty
    // entry to its list.
    if (field.size() < 2 || field[1] != '=' || !isalpha(static_cast<unsigned char>(field[0])))
      return std::nullopt;
    const QByteArray raw = field.mid(2);
    // Checked before decoding, and for unknown keys too, so what lands in Unknown can be written
    // back without breaking the line.
    if (!IsPercentEncoded(raw)) return std::nullopt;
    const QByteArray bytes = QByteArray::fromPercentEncoding(raw);
    const QString value = QString::fromUtf8(bytes);
    switch (field[0]) {
      case ModeKey:
      case DatesKey:
      case RenderKey: {
        const std::optional<qint32> choice = ChoiceValue(bytes);
        if (!choice) return std::nullopt;
        (field[0] == ModeKey    ? rules.CompareMode
         : field[0] == DatesKey ? rules.IgnoreDates
                                : rules.Render) = *choice;
        break;
      }
      case WaitForKey:
        // A repeated key replaces the earlier value here and for the three choices above, while
        // the list keys below append in the order read.
        rules.WaitFor = value;
        break;
      case WatchKey:
        rules.WatchOnly << value;
        break;
      case IgnoreKey:
        rules.Ignore << value;
        break;
      case TextKey:
        rules.IgnoreText << value;
        break;
      case WhenKey:
        rules.CountOnlyWhen << value;
        break;
      case NumberKey:
        rules.NumberConditions << value;
        break;
      case JsonPathKey:
        rules.JsonPaths << value;
        break;
      default:
        // Keeps the raw field, not the decoded value, because EncodeCompareRules writes it back as
        // it is. Such fields move behind the known ones when rewritten.
        rules.Unknown << field;
        break;
    }
  }
  return rules;
}
