#include "app/datetime.h"

#include <QLocale>
#include <cmath>

#include "app/clock.h"
#include "app/datetimecodec.h"

namespace {

const QDate Epoch(1899, 12, 30);
constexpr double MsecsPerDay = 86400000.0;

QString DateFormat() {
  return QLocale::system().dateFormat(QLocale::ShortFormat);
}

// The long time format may end in a time-zone name, which would not read back under another zone.
QString TimeFormat() {
  QString format = QLocale::system().timeFormat(QLocale::LongFormat);
  format.remove(QLatin1Char('t'));
  return format.trimmed();
}

// The locale's own parser, for text the codec cannot read. Date and time are read apart, so a local time
// that a daylight-saving change skips still reads.
std::optional<TDateTime> LocaleTextToDateTime(const QString& Text) {
  const QLocale locale = QLocale::system();
  const QStringList words = Text.trimmed().split(QLatin1Char(' '));
  const qsizetype dateWords = DateFormat().count(QLatin1Char(' ')) + 1;
  if (words.size() < dateWords) return std::nullopt;
  const QDate date = locale.toDate(words.mid(0, dateWords).join(QLatin1Char(' ')), DateFormat());
  if (!date.isValid()) return std::nullopt;
  QTime time(0, 0);
  if (words.size() > dateWords) {
    time = locale.toTime(words.mid(dateWords).join(QLatin1Char(' ')), TimeFormat());
    if (!time.isValid()) return std::nullopt;
  }
  return static_cast<double>(Epoch.daysTo(date)) + time.msecsSinceStartOfDay() / MsecsPerDay;
}

// The system locale's formats are read once, at the first date-time written or read.
const TDateTimeCodec& SystemCodec() {
  static const TDateTimeCodec codec(QLocale::system());
  return codec;
}

}  // namespace

// Only the wall-clock fields count; the zone of Value is not converted.
TDateTime QDateTimeToDateTime(const QDateTime& Value) {
  const double days = static_cast<double>(Epoch.daysTo(Value.date()));
  return days + Value.time().msecsSinceStartOfDay() / MsecsPerDay;
}

QDateTime DateTimeToQDateTime(TDateTime Value) {
  const double days = std::floor(Value);
  qint64 msecs = std::llround((Value - days) * MsecsPerDay);
  QDate date = Epoch.addDays(static_cast<qint64>(days));
  if (msecs >= static_cast<qint64>(MsecsPerDay)) {
    msecs -= static_cast<qint64>(MsecsPerDay);
    date = date.addDays(1);
  }
  return QDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(msecs)), Qt::UTC);
}

TDateTime Now() {
  return Clock().Now();
}

int YearOf(TDateTime Value) {
  return DateTimeToQDateTime(Value).date().year();
}

QString DateTimeToText(TDateTime Value) {
  if (SystemCodec().Usable()) return SystemCodec().Format(Value);
  const QDateTime value = DateTimeToQDateTime(Value);
  const QLocale locale = QLocale::system();
  QString text = locale.toString(value.date(), DateFormat());
  if (value.time().msecsSinceStartOfDay() != 0)
    text += QLatin1Char(' ') + locale.toString(value.time(), TimeFormat());
  return text;
}

std::optional<TDateTime> TextToDateTime(const QString& Text) {
  if (const auto value = SystemCodec().Parse(Text, [] { return YearOf(Now()); })) return value;
  return LocaleTextToDateTime(Text);
}
