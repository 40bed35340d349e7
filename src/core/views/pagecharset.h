#pragma once
// The characters of a stored response: the character set its bytes are in, and a text view decoded for
// the screen with its first change still on the same character.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

#include "views/textviews.h"

// The charset of the header's Content-Type, else the first meta charset in the body, else UTF-8 when the
// whole response is valid UTF-8, else Windows-1252. A declared name this system cannot decode, or whose
// encoding does not keep ASCII as ASCII (the views find their tags and line ends as ASCII bytes), counts
// as none; the Latin-1 and ASCII labels mean Windows-1252, as browsers read them. The name returned can
// always be decoded.
QByteArray PageCharset(QByteArrayView Data, const THeaderEnd& Header);

struct TShownText {
  QString Text;                  // line ends as single LFs, zero bytes as U+FFFD
  std::optional<int> ChangePos;  // the character of Text the view's first change lies in
};

// The view in Charset: bytes that form no character become U+FFFD each, the view's own bullets U+2022.
// A run of CRs with or without an LF is one line end. Throws std::runtime_error when Charset cannot be
// decoded.
TShownText DecodeTextView(const TTextView& View, QByteArrayView Charset);
