#pragma once
// The text form of a JSON response: the document in canonical form (members sorted, no white space),
// or only the values the item's "Watch the JSON at" paths select, so that neither a reordered key nor
// the rest of the document counts.
#include <QByteArrayView>
#include <QJsonDocument>
#include <QString>
#include <QStringList>
#include <variant>

#include "compare/pagetext.h"

// The document, or why it cannot be read ("The JSON is nested too deeply to read.").
std::variant<QJsonDocument, QString> ParseJson(QByteArrayView Body);

// Fills Out from a JSON body that starts at BodyStart in its response: every byte of the text has the
// body's start as its origin.
void ReadJsonText(QByteArrayView Body, quint32 BodyStart, const QStringList& Paths, TPageText& Out);
