#pragma once
// Date-times are doubles counting days since 30 December 1899 00:00, the time of day as the fraction.
#include <QDateTime>
#include <QString>
#include <optional>

using TDateTime = double;

// 1 January 0001 00:00:01: "no date" in every item date field.
inline constexpr TDateTime Never = -693593.0 + 1.0 / 86400.0;

TDateTime QDateTimeToDateTime(const QDateTime& Value);
QDateTime DateTimeToQDateTime(TDateTime Value);
TDateTime Now();
int YearOf(TDateTime Value);

// The regional short date with a four-digit year, a blank and the regional long time without its
// time-zone name; the time is left out when the time of day is exactly midnight to the millisecond.
QString DateTimeToText(TDateTime Value);
// Reads what DateTimeToText writes, and the two-digit years of older files; the time part is optional.
// Empty when the text is no date-time.
std::optional<TDateTime> TextToDateTime(const QString& Text);
