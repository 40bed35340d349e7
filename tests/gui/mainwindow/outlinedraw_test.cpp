#include <gtest/gtest.h>

#include <QImage>

#include "app/settings.h"
#include "mainwindow/outlinecontrol.h"
#include "mainwindow/statepictures.h"
#include "outline_fixture.h"

namespace {

const QRgb White = qRgb(255, 255, 255);
const QRgb Black = qRgb(0, 0, 0);

class OutlineDrawTest : public testing::Test {
 protected:
  // Shows the outline in rows of this height, Arial at 12 pixels, without the focus.
  QImage Shot(int Height = 16) {
    Control.setFont(Arial12());
    Control.SetItemHeight(Height);
    Control.resize(240, 160);
    Control.show();
    return Control.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
  static QFont Arial12() {
    QFont font("Arial");
    font.setPixelSize(12);
    return font;
  }
  TmyOutlineItem* Item(const QString& Title) { return Owner.Document.Outline1.Data(LineOf(Owner, Title)); }

  TTestHome Home;
  TCommandsOwner Owner;
  TOutlineControl Control{&Owner, nullptr};
};

// The colours of a column of pixels, from top to bottom, as a string: k black, . white, ? anything else.
std::string Column(const QImage& Image, int X, int Top, int Bottom) {
  std::string s;
  for (int y = Top; y <= Bottom; ++y) {
    const QRgb c = Image.pixel(X, y) & 0xffffff;
    s += c == (Black & 0xffffff) ? 'k' : c == (White & 0xffffff) ? '.' : '?';
  }
  return s;
}

std::string RowOf(const QImage& Image, int Y, int Left, int Right) {
  std::string s;
  for (int x = Left; x <= Right; ++x) s += Column(Image, x, Y, Y);
  return s;
}

TEST_F(OutlineDrawTest, TreeLinesJoinEachLineToItsParentAndCarryOnForLaterSiblings) {
  BuildOutline(Owner, {"G/:1+", "P/:2+", "X:3", "Y:3", "Q:1"});
  const QImage image = Shot();
  // X in the row 32..47 (middle 40): the connector from x 32 back to x 24 and up to the row top, and
  // the line of P at x 24 through the whole row because Y still follows; none at x 8 for G.
  EXPECT_EQ(Column(image, 24, 32, 47), "kkkkkkkkkkkkkkkk");
  EXPECT_EQ(RowOf(image, 40, 24, 31), "kkkkkkkk");
  EXPECT_EQ(RowOf(image, 39, 25, 31), ".......");
  EXPECT_EQ(Column(image, 8, 32, 47), "................");
  // Y is the last child: the connector stops at the middle of its row 48..63.
  EXPECT_EQ(Column(image, 24, 48, 63), "kkkkkkkkk.......");
  // P in the row 16..31 under G, which has Q after it only at the top level: just the connector.
  EXPECT_EQ(Column(image, 8, 16, 31), "kkkkkkkkk.......");
  EXPECT_EQ(RowOf(image, 24, 9, 15), "kkkkkkk");
}

// Whether the 16 x Rows block at (Left, Top) of the image is the picture, stretched to Rows rows.
bool ShowsPicture(const QImage& Image, int Left, int Top, int Rows, const QImage& Picture) {
  const QImage expected = Picture.scaled(16, Rows).convertToFormat(QImage::Format_RGB32);
  return Image.copy(Left, Top, 16, Rows) == expected;
}

TEST_F(OutlineDrawTest, EveryStateHasItsPicture) {
  BuildOutline(Owner, {"Open/:1+", "Plus/:1", "Inside:2", "Empty/:1", "Nil:1", "NilRun:1", "Data:1", "Run:1",
                       "Unreachable:1", "OpenEmpty/:1+"});
  Item("NilRun")->Retrieving = true;
  for (const char* title : {"Data", "Run", "Unreachable"}) Item(title)->DataSize = 10;
  Item("Run")->Retrieving = true;
  Item("Unreachable")->SetOutcome(TRetrievalOutcome::OpenFailed);
  const QImage image = Shot(14);
  const TStatePictures& p = StatePictures();
  const struct {
    int Row;
    TStatePicture Picture;
  } cases[] = {{0, TStatePicture::FolderOpenImage},       {1, TStatePicture::FolderPlusImage},
               {2, TStatePicture::FolderImage},           {3, TStatePicture::NilDocumentImage},
               {4, TStatePicture::NilRetrievingDocImage}, {5, TStatePicture::DocumentImage},
               {6, TStatePicture::RetrievingDocImage},    {7, TStatePicture::QuestionImage},
               {8, TStatePicture::FolderOpenImage}};
  for (const auto& c : cases)
    EXPECT_TRUE(ShowsPicture(image, 0, c.Row * 14 + 1, 12, p[c.Picture])) << "row " << c.Row;
}

TEST_F(OutlineDrawTest, PicturesAreCentredInTallRowsAndStretchedInShortOnes) {
  BuildOutline(Owner, {"A:1", "B:1"});
  Item("A")->DataSize = 1;
  const QImage document = StatePictures()[TStatePicture::DocumentImage];
  QImage image = Shot(26);
  EXPECT_TRUE(ShowsPicture(image, 0, 26 + 7, 12, StatePictures()[TStatePicture::NilDocumentImage]));
  EXPECT_TRUE(ShowsPicture(image, 0, 7, 12, document));
  image = Shot(16);
  EXPECT_TRUE(ShowsPicture(image, 0, 1, 14, document));
  EXPECT_EQ(RowOf(image, 15, 0, 15), "................");
}

TEST_F(OutlineDrawTest, OverlaysMarkFailuresAndChanges) {
  BuildOutline(Owner, {"Failed:1", "Unseen:1", "Folder/:1"});
  Item("Failed")->DataSize = 5;
  Item("Failed")->SetOutcome(TRetrievalOutcome::RequestNotSent);
  Item("Unseen")->DataSize = 5;
  Item("Unseen")->LastChanged = 45000.0;
  Item("Unseen")->Changed = true;
  Item("Folder")->SetOutcome(TRetrievalOutcome::OpenFailed);
  const QImage image = Shot(14);
  // The exclamation mark at x 7: rows 2 to 6 of the picture and row 8, between the page's edges.
  EXPECT_EQ(Column(image, 7, 1, 12), "k.kkkkk.k..k");
  // Red frame around the picture rectangle, blue 4 x 4 square in its upper left corner.
  const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255);
  const int top = 14 + 1;
  for (const QPoint p :
       {QPoint(15, top), QPoint(15, top + 11), QPoint(4, top), QPoint(0, top + 11), QPoint(0, top + 4)})
    EXPECT_EQ(image.pixel(p), red) << p.x() << "," << p.y();
  for (const QPoint p : {QPoint(0, top), QPoint(3, top + 3), QPoint(3, top)}) EXPECT_EQ(image.pixel(p), blue);
  EXPECT_NE(image.pixel(4, top + 4), blue);
  // The question mark is for page items only.
  EXPECT_TRUE(ShowsPicture(image, 0, 28 + 1, 12, StatePictures()[TStatePicture::FolderImage]));
}

TEST_F(OutlineDrawTest, AStoredErrorPageIsMarkedLikeAFailure) {
  BuildOutline(Owner, {"Missing:1", "Good:1", "Moved:1"});
  for (const char* title : {"Missing", "Good", "Moved"}) Item(title)->DataSize = 5;
  Item("Missing")->StoredStatus = 404;
  Item("Good")->StoredStatus = 200;
  Item("Moved")->StoredStatus = 301;
  const QImage image = Shot(14);
  EXPECT_EQ(Column(image, 7, 1, 12), "k.kkkkk.k..k");
  EXPECT_NE(Column(image, 7, 14 + 1, 14 + 12), "k.kkkkk.k..k");
  EXPECT_EQ(Column(image, 7, 28 + 1, 28 + 12), "k.kkkkk.k..k");
}

TEST_F(OutlineDrawTest, OnlyTheSelectedTextIsHighlighted) {
  BuildOutline(Owner, {"Plain:1", "Chosen:1"});
  Owner.Document.Outline1.SetSelectedItem(2);
  const QImage image = Shot(16);
  const QRgb highlight = Control.palette().color(QPalette::Highlight).rgb();
  const int width = QFontMetrics(Arial12()).horizontalAdvance("Chosen");
  // The text starts at x 16 and its cell at y = top + (16 - 12) / 2 - 1.
  EXPECT_EQ(image.pixel(16, 16), White);
  EXPECT_EQ(image.pixel(16, 17), highlight);
  EXPECT_EQ(image.pixel(16 + width - 1, 20), highlight);
  EXPECT_EQ(image.pixel(16 + width + 1, 20), White);
  for (int x = 16; x < 100; ++x) EXPECT_NE(image.pixel(x, 8), highlight);
  // The unselected text is there, on white.
  bool inked = false;
  for (int y = 0; y < 16; ++y)
    for (int x = 16; x < 16 + QFontMetrics(Arial12()).horizontalAdvance("Plain"); ++x)
      inked = inked || image.pixel(x, y) != White;
  EXPECT_TRUE(inked);
}

TEST_F(OutlineDrawTest, TheDropLineIsBlackAndErasedInWhite) {
  BuildOutline(Owner, {"Wide title to cross:1", "B:1"});
  Shot(16);
  Owner.Commands.DropLinePos = 8;
  Control.DrawHilighting(true);
  QImage image = Control.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const int right = image.width() - 1;
  const std::string black(image.width(), 'k'), white(image.width(), '.');
  EXPECT_EQ(RowOf(image, 8, 0, right), black);
  Control.DrawHilighting(false);
  Owner.Commands.DropLinePos = 20;
  Control.DrawHilighting(true);
  image = Control.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(RowOf(image, 8, 0, right), white) << "white over the text and the picture";
  EXPECT_EQ(RowOf(image, 20, 0, right), black);
  // A repaint of the outline draws the rows afresh; the shown line stays.
  Control.Repaint();
  image = Control.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_NE(RowOf(image, 8, 0, right), white);
  EXPECT_EQ(RowOf(image, 20, 0, right), black);
}

}  // namespace

TEST_F(OutlineDrawTest, AClosedFolderShowsHowManyUnreadPagesItHolds) {
  BuildOutline(Owner, {"News/:1", "One:2", "Two:2"});
  Item("One")->LastChanged = Item("Two")->LastChanged = 45000.5;
  // The right end of the text in the folder's row.
  const auto textEnd = [this] {
    const QImage shot = Shot();
    int end = 0;
    for (int x = 0; x < shot.width(); ++x)
      if (Column(shot, x, 2, 13).find('k') != std::string::npos) end = x;
    return end;
  };
  const int counted = textEnd();
  Item("One")->LastSeen = Item("Two")->LastSeen = 45000.5;
  Control.viewport()->update();
  const int plain = textEnd();
  EXPECT_GT(counted, plain + 15);  // " (2)" at 12 pixels
  Owner.Document.Outline1.Expand(1);
  Item("One")->LastSeen = Never;
  EXPECT_EQ(textEnd(), plain);
}

namespace {

TEST_F(OutlineDrawTest, ALongOverdueItemCarriesTheClockMarkUntilARetrievalEnds) {
  BuildOutline(Owner, {"Late:1", "OnTime:1"});
  Settings.TimeScale = 1;  // every minute
  Settings.TimeUnit = 1;
  Owner.Retrieval.SetAutoRetrieval(true);
  for (const char* title : {"Late", "OnTime"}) {
    Item(title)->DataSize = 5;
    Item(title)->LastRetrieved = Home.Clock().NowValue - 2.0 / 1440;
  }
  // The lower right 7 x 7 corner of each row's picture (rows of 14: pictures at y 1..12).
  const auto corner = [](const QImage& Image, int Row) { return Image.copy(9, Row * 14 + 6, 7, 7); };
  const QImage plain = corner(Shot(14), 1);
  EXPECT_EQ(corner(Shot(14), 0), plain) << "two minutes since: late, but not twice over";

  Home.Clock().AdvanceSeconds(61);
  Item("OnTime")->LastRetrieved = Home.Clock().NowValue;  // a retrieval that has just ended
  Control.Repaint();
  QImage image = Shot(14);
  EXPECT_NE(corner(image, 0), plain);
  EXPECT_EQ(corner(image, 1), plain);
  // A white face with its black edge and hands.
  EXPECT_EQ(RowOf(image, 6 + 3, 9, 15), "k..kkkk") << "the hand to three o'clock";
  EXPECT_EQ(Column(image, 12, 6, 12), "kkkk..k") << "the hand to twelve";

  Owner.Retrieval.SetAutoRetrieval(false);
  Control.Repaint();
  EXPECT_EQ(corner(Shot(14), 0), plain) << "nothing is overdue while automatic retrieval is off";
  Owner.Retrieval.SetAutoRetrieval(true);
  Item("Late")->LastRetrieved = Home.Clock().NowValue;
  Control.Repaint();
  EXPECT_EQ(corner(Shot(14), 0), plain);
}

}  // namespace
