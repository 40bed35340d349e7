#pragma once
// What the data window shows of a stored response as text: where the header ends, whether the body is a
// GIF picture, and the two text views "HTML Source" and "Plain Text", each with the place of the first
// change. Everything here works on bytes; the window decides how the bytes become characters. Its text
// cursor goes to the character that the first *MemoChangePos bytes of Text decode to, so the mapping
// survives any character set the window picks.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <optional>

struct THeaderEnd {
  int HeaderEnd = -1;  // offset of the empty line that ends the header; -1 when there is none
  int BodyStart = 0;   // offset of the first body byte
  int HeaderLen = 0;   // bytes in front of the body; 0 without a header end, and then all data is body
};

// The first CR LF CR LF, else the first LF LF, in front of any zero byte.
THeaderEnd FindHeaderEnd(QByteArrayView Data);
// True when a header end was found and Data holds one of the three accepted spellings of a GIF content
// type (searched in the whole data, as the response always was). A Header that cannot belong to Data is
// reported and gives false.
bool IsGifResponse(QByteArrayView Data, const THeaderEnd& Header);

struct TTextView {
  QByteArray Text;
  // Offset in Text of the first change; empty when the view did not locate it.
  std::optional<int> MemoChangePos;
  // Offsets in Text of the bullets the view wrote itself, in ascending order: they are bullets in any
  // character set, whatever the page's own bytes mean.
  QList<int> BulletOffsets;
};

// The plain-text view writes this byte (a bullet in the Windows ANSI set) in front of list items.
constexpr char PlainTextBullet = '\x95';

// The whole response, every LF turned into CR LF. ChangePos is the offset in Data of the first change.
// Empty (and the memory message reported) when no memory can be had.
std::optional<TTextView> HtmlSourceText(QByteArrayView Data, int ChangePos);
// The body with its tags dropped and a few of them turned into line breaks and markers. BodyChangePos is
// the item's change offset less the header length.
std::optional<TTextView> PlainText(QByteArrayView Body, int BodyChangePos);
