/*
 * Checks three display helpers against tables of cases: the text about an item's last retrieval,
 * the size of a zoomed GIF and the note on a rendered copy. They work from the values passed in,
 * so no test home is set up.
 */
#include "views/iteminfo.h"

#include <gtest/gtest.h>

#include "views/gifzoom.h"

namespace {

// Wednesday 15 March 2023 at 13:05:09 and 00:07:00, local time.
constexpr TDateTime Afternoon = 45000.0 + (13 * 3600 + 5 * 60 + 9) / 86400.0;
// Hour 0 must appear as 12:07 AM on the twelve-hour clock.
constexpr TDateTime JustAfterMidnight = 45000.0 + 7 * 60 / 86400.0;

}  // namespace

// In these cases an error text adds a line in front and makes the verb "attempted", the flag makes
// it "started", and a data size of 0 is left out.
TEST(ItemInfoText, ShowsEachStateOfTheLastRetrieval) {
  struct TCase {
    TItemInfoFacts Facts;
    QString Text;
  };
  for (const TCase& c : {
           TCase{{Never, false, {}, 0}, "This item has not been retrieved yet."},
           // What a two-digit year makes of the "no date" value still counts as none.
           TCase{{-15000.0, false, {}, 0}, "This item has not been retrieved yet."},
           TCase{{Afternoon, false, {}, 1234},
                 "Last retrieved: Wed 23/03/15  01:05:09 PM local time."
                 "    Data size: 1234 bytes."},
           TCase{{JustAfterMidnight, true, {}, 0},
                 "Last retrieval started: Wed 23/03/15  12:07:00 AM local time."},
           TCase{{Afternoon, false, "Could not open socket; host name may be wrong.", 0},
                 "[Retrieval Error : Could not open socket; host name may be wrong.] \r\n"
                 "Last retrieval attempted: Wed 23/03/15  01:05:09 PM local time."},
           TCase{{Afternoon, false, "Could not allocate memory.", 50},
                 "[Retrieval Error : Could not allocate memory.] \r\n"
                 "Last retrieval attempted: Wed 23/03/15  01:05:09 PM local time.    Data size: 50 bytes."},
       }) {
    EXPECT_EQ(ItemInfoText(c.Facts), c.Text);
  }
}

// The zoom is a step, not a factor: 0 is a quarter, 1 a half, 2 full size, 4 four times, 5 eight
// times, and -1 changes nothing. At step 5, 1200 by 900 becomes 9600 by 7200 and is halved once;
// 16384 square becomes 131072 and is halved once by each rule, giving 32768.
TEST(GifZoomSize, ScalesAndHalvesTooLargePictures) {
  struct TCase {
    QSize Picture;
    int Zoom;
    QSize Size;
  };
  for (const TCase& c : {
           TCase{{1200, 900}, 5, {4800, 3600}},       // the width rule alone
           TCase{{1100, 1100}, 5, {4400, 4400}},      // the height rule alone
           TCase{{16384, 16384}, 5, {32768, 32768}},  // both rules, and no more
           TCase{{100, 60}, 0, {25, 15}},
           TCase{{10, 6}, 0, {2, 2}},  // 2.5 and 1.5 round to the even side
           TCase{{333, 77}, 1, {166, 38}},
           TCase{{333, 77}, 2, {333, 77}},
           TCase{{333, 77}, 4, {1332, 308}},
           TCase{{333, 77}, -1, {333, 77}},
       }) {
    EXPECT_EQ(GifZoomSize(c.Picture, c.Zoom), c.Size) << c.Picture.width() << "x" << c.Picture.height();
  }
}

// The seconds are rounded, so 2.60 reads as 3 s. The header's name counts in any capitals, and a
// copy not marked as unsettled gets no note.
TEST(RenderedNote, TellsOfARenderedCopyTakenBeforeThePageSettled) {
  const struct {
    QByteArray Copy;
    QString Note;
  } cases[] = {
      {"HTTP/1.1 200 OK\r\nX-Pagemole-Rendered: 15.00; not settled\r\n\r\n<p>x</p>",
       "taken before the page settled (15 s)"},
      {"HTTP/1.1 200 OK\r\nx-pagemole-rendered: 2.60;not settled\r\n\r\n",
       "taken before the page settled (3 s)"},
      {"HTTP/1.1 200 OK\r\nX-Pagemole-Rendered: 0.09\r\n\r\n<p>x</p>", ""},
      // Only the header counts, never the page's text.
      {"HTTP/1.1 200 OK\r\n\r\nX-Pagemole-Rendered: 15.00; not settled\r\n", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(RenderedNote(c.Copy), c.Note) << c.Copy.constData();
}
