#pragma once
// The text form of a stored copy as the bytes of a file of its own, kept beside the copy so that a later
// process compares a new copy with the old one's form instead of parsing the old copy again. Pure: a
// form and its key in, bytes out; bytes in, the form and its key, or why there are none.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <variant>

#include "compare/pagetext.h"
#include "model/comparerules.h"

// Raise it with any change to what the text form holds or how it is found: the walk over a page, its
// origins, the layout counters, the noise, the feed and JSON readers, or this file's layout. A form of
// another version is read as none, and made again from its copy.
inline constexpr quint32 TextFormVersion = 1;

// What a form was made from: the copy, by its size and a checksum of its bytes, and what else shapes
// the form (the item's selectors and JSON paths, and the user's locale, whose month and day names are
// noise).
struct TTextFormKey {
  quint64 CopySize = 0;
  quint32 CopyChecksum = 0;
  QStringList WatchOnly;
  QStringList Ignore;
  QStringList JsonPaths;
  QString Locale;

  bool operator==(const TTextFormKey&) const = default;
};

TTextFormKey TextFormKey(QByteArrayView Copy, const TCompareRules& Rules);

QByteArray TextFormBytes(const TTextFormKey& Key, const TPageText& Page);

struct TStoredTextForm {
  TTextFormKey Key;
  TPageText Page;  // without its Response, which is the copy the key names
};

// The form in Bytes, or why they hold none (damaged, cut short, of another version). Every offset in a
// form read is checked: its origins lie within the copy its key names, its spans within its text.
std::variant<TStoredTextForm, QString> ReadTextFormBytes(QByteArrayView Bytes);
