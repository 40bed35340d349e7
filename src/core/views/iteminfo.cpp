/*
 * Composes status strings from what the caller passes in and keeps no state of its own.
 * ItemInfoText picks one base sentence, with InfoTimeText supplying the time, then puts an error
 * line in front and the size behind. RenderedNote works separately, from a header of the copy.
 */
#include "views/iteminfo.h"

#include <QLocale>

#include "app/httpstatus.h"

namespace {

// Years up to 1901 are what a two-digit year makes of the "no date" value.
constexpr int FirstRetrievalYear = 1902;

QString TwoDigits(int Value) {
  return QStringLiteral("%1").arg(Value, 2, 10, QLatin1Char('0'));
}

}  // namespace

QString InfoTimeText(TDateTime Value) {
  const QDateTime time = DateTimeToQDateTime(Value);
  const QLocale locale;
  const int hour = time.time().hour();
  // The 12-hour clock has no zero: hours 0 and 12 both show as 12, and 15 shows as 03.
  const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
  return locale.dayName(time.date().dayOfWeek(), QLocale::ShortFormat) + QLatin1Char(' ') +
         TwoDigits(time.date().year() % 100) + QLatin1Char('/') + TwoDigits(time.date().month()) +
         QLatin1Char('/') + TwoDigits(time.date().day()) + QStringLiteral("  ") + TwoDigits(hour12) +
         QLatin1Char(':') + TwoDigits(time.time().minute()) + QLatin1Char(':') +
         TwoDigits(time.time().second()) + QLatin1Char(' ') + (hour < 12 ? locale.amText() : locale.pmText());
}

QString ItemInfoText(const TItemInfoFacts& Facts) {
  QString text;
  if (YearOf(Facts.LastRetrieved) < FirstRetrievalYear) {
    text = QStringLiteral("This item has not been retrieved yet.");
  } else {
    const QString time = InfoTimeText(Facts.LastRetrieved);
    // A running retrieval wins over an error text here, but the error line is still put in front
    // below.
    if (Facts.Retrieving)
      text = "Last retrieval started: " + time + " local time.";
    else if (!Facts.ErrorText.isEmpty())
      text = "Last retrieval attempted: " + time + " local time.";
    else
      text = "Last retrieved: " + time + " local time.";
  }
  if (!Facts.ErrorText.isEmpty()) text.prepend("[Retrieval Error : " + Facts.ErrorText + "] \r\n");
  if (Facts.DataSize > 0) text += "    Data size: " + QString::number(Facts.DataSize) + " bytes.";
  return text;
}

QString RenderedNote(const QByteArray& Copy) {
  // "15.00; not settled", as the renderer writes it.
  const QByteArray rendered = HeaderValue(Copy, "X-Pagemole-Rendered");
  // "15.00; not settled" splits at the semicolon and 15.00 rounds to 15; a value without a
  // semicolon, an empty one included, gives no note.
  const qsizetype mark = rendered.indexOf(';');
  if (mark < 0 || rendered.mid(mark + 1).trimmed() != "not settled") return {};
  return QStringLiteral("taken before the page settled (%1 s)").arg(qRound(rendered.left(mark).toDouble()));
}
