#pragma once
// The counts a page's layout shows as such, found while its text is read: a number that is the whole
// text of a link, a button or a badge ("13", "(1,203)", "2.3k"), a count in parentheses that ends one
// ("Alerts (4)"), or one in parentheses in the page's header, navigation or side column, unless it
// stands in running text: a paragraph, list item, table cell or heading of the main content with words
// of its own outside such holders. A count beside a currency sign or a per cent sign is none. Only the
// text form's walk uses it.
#include <QtGlobal>
#include <string>
#include <vector>

#include "compare/noisetext.h"

class TLayoutCounters {
 public:
  // The walk entered an element whose layout (TLayout bits) is not 0; its text starts at byte At.
  void Enter(const void* Element, quint8 Layout, qsizetype At);
  // The walk left an element, entered or not; Text is the text so far.
  void Leave(const void* Element, const std::string& Text);
  // A text node's words went into Text from byte At on.
  void Words(const std::string& Text, qsizetype At);
  // Leaves every element still entered, as at the end of one watched part.
  void LeaveAll(const std::string& Text);
  // The counters, in order, once Text is whole.
  std::vector<TNoiseSpan> Take(const std::string& Text);

 private:
  struct TFrame {
    const void* Element;
    quint8 Layout;
    qsizetype Start;
    bool OwnWords;  // of a block: words outside holders
  };
  void Found(qsizetype Start, qsizetype End);

  std::vector<TFrame> Open;
  std::vector<size_t> Blocks;  // where the open blocks are in Open, the innermost last
  int Holders = 0;             // of the open frames
  int Chrome = 0;
  std::vector<TNoiseSpan> Counters;
};
