#pragma once
// The text form's text as the walk over a page builds it, with the origin of every byte, one blank
// between words, in plain buffers: it runs once per byte of a page. Only the text form's files use it.
#include <string>
#include <vector>

#include "compare/pagebody.h"
#include "compare/pagetext.h"

// Builds the text with its origins, one blank between words, in plain buffers: it runs once per byte
// of a page.
struct TTextBuilder {
  const TUtf8Body& Body;
  quint32 BodyStart;
  std::string Text;
  std::vector<TOriginRun> Origin;
  bool Blank = false;

  void Boundary() { Blank = true; }
  // Byte At of Text came from offset From: a run goes on while the bytes come one after the other, or
  // all from one place. A blank that belongs to a word (in a link's target) begins a run of its own, which
  // tells it from a blank between words.
  void Came(quint32 At, quint32 From, bool Blank) {
    if (!Origin.empty() && !Blank) {
      TOriginRun& last = Origin.back();
      if (last.Fixed ? From == last.Response : From == last.Response + (At - last.Text)) return;
      if (!last.Fixed && From == last.Response && LastAt == last.Text) {
        last.Fixed = true;
        LastAt = At;
        return;
      }
    }
    Origin.push_back({At, From});
    LastAt = At;
  }
  // Appends Length bytes that belong to one word, the origins of their UTF-8 offsets to Origin.
  template <typename TOffsetOf>
  void Word(const char* Chars, qsizetype From, qsizetype Length, TOffsetOf OffsetOf) {
    if (Blank && !Text.empty()) Text += ' ';
    Blank = false;
    const quint32 at = static_cast<quint32>(Text.size()) - static_cast<quint32>(From);
    Text.append(Chars + From, Length);
    for (qsizetype i = From; i < From + Length; ++i)
      Came(at + static_cast<quint32>(i), BodyStart + Body.At(OffsetOf(i)), Chars[i] == ' ');
  }
  // Bytes From to To of Chars, which holds Length. Whitespace of ASCII and the no-break space collapse;
  // every other byte is kept. Returns where it stopped: past To when a no-break space straddles it.
  template <typename TOffsetOf>
  qsizetype Bytes(const char* Chars, qsizetype From, qsizetype To, qsizetype Length, TOffsetOf OffsetOf) {
    const auto blankAt = [Chars, Length](qsizetype At) -> qsizetype {
      const unsigned char c = static_cast<unsigned char>(Chars[At]);
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') return 1;
      return c == 0xC2 && At + 1 < Length && static_cast<unsigned char>(Chars[At + 1]) == 0xA0 ? 2 : 0;
    };
    qsizetype i = From;
    while (i < To) {
      if (const qsizetype blank = blankAt(i)) {
        Blank = true;
        i += blank;
        continue;
      }
      qsizetype end = i + 1;
      while (end < To && !blankAt(end)) ++end;
      Word(Chars, i, end - i, OffsetOf);
      i = end;
    }
    return i;
  }
  void Target(const QByteArray& Target, bool Image, quint32 Utf8Offset) {
    const auto atElement = [Utf8Offset](qsizetype) { return Utf8Offset; };
    Boundary();
    Word(&TargetMark, 0, 1, atElement);
    const QByteArray target = CleanTarget(Target, Image);
    Word(target.constData(), 0, target.size(), atElement);
    Boundary();
  }
  quint32 LastAt = 0;  // where the last run was begun or made Fixed

  void Finish(TPageText& Out) {
    Out.Text = QByteArray(Text.data(), static_cast<qsizetype>(Text.size()));
    Out.Origin = std::move(Origin);
  }
};
