#pragma once
// The words a count stands beside on the web ("12 comments", "Antworten: 5", "1 204 vues"), in the
// languages we know.
#include <QString>
#include <QStringList>

// The words of Lang's language ("de-AT" and "de_DE" are German), lower case; none for a language we do
// not know.
QStringList CountWords(const QString& Lang);
