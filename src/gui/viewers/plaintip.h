#pragma once
// Tool tips of text the user or a page wrote (titles, addresses, notes): Qt guesses a tip's format from
// its text, so a title with a tag in it would be read as markup unless the tip says it is escaped text.
#include <QString>

// Text as it stands, its line breaks kept, whatever tags or entities it holds.
inline QString PlainToolTip(const QString& Text) {
  return QStringLiteral("<qt>") + Text.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>")) +
         QStringLiteral("</qt>");
}
