/*
 * Drives the about box, the splash window and the symbol legend as real widgets and checks their
 * texts, sizes and pictures. The window tests first make a TTestHome, whose record of opened
 * dialogs lets a click be judged by what it would have shown. The legend is compared pixel by
 * pixel with a picture drawn in the test.
 */
#include "viewers/about.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>

#include "app/settings.h"
#include "mainwindow/outlinedraw.h"
#include "mainwindow/statepictures.h"
#include "testsupport.h"
#include "viewers/asplash.h"
#include "viewers/symbollegend.h"

namespace {

// A QTabBar has no widget per tab, so the click goes to the bar itself, at the middle of the tab's
// rectangle.
void ClickTab(QTabBar* Tabs, int Index) {
  QTest::mouseClick(Tabs, Qt::LeftButton, {}, Tabs->tabRect(Index).center());
}

TEST(AboutBox, ShowsProductVersionAndComments) {
  TTestHome home;
  TAboutBox box;
  EXPECT_EQ(box.windowTitle(), "About");
  // The design size is a lower bound: expandedTo takes the larger width and the larger height
  // where the fonts need more room.
  EXPECT_EQ(box.size(), QSize(367, 279).expandedTo(box.minimumSizeHint()));
  EXPECT_EQ(box.ProductName->text(), "Pagemole");
  EXPECT_EQ(box.Version->text(), "version A51");
  EXPECT_EQ(box.Comments->text(), "A freeware tool for automatically checking web pages.");
  ASSERT_EQ(box.TabSet1->count(), 3);
  EXPECT_EQ(box.TabSet1->tabText(0), "General");
  EXPECT_EQ(box.TabSet1->tabText(1), "QuickTips");
  EXPECT_EQ(box.TabSet1->tabText(2), "Feedback/Support");
  EXPECT_TRUE(box.Memo1->toPlainText().contains(Settings.SupportEmail));
}

TEST(AboutBox, TabsChooseThePages) {
  TTestHome home;
  TAboutBox box;
  box.show();
  EXPECT_TRUE(box.ProductName->isVisible());
  ClickTab(box.TabSet1, 1);
  EXPECT_EQ(box.Notebook1->currentIndex(), 1);
  // The search goes by object name, so renaming the label gives null here, and the ASSERT ends the
  // test before the pointer is used.
  auto* legend = box.findChild<QLabel*>("new");
  ASSERT_NE(legend, nullptr);
  EXPECT_TRUE(legend->isVisible());
  EXPECT_FALSE(legend->pixmap().isNull());
  EXPECT_EQ(box.Label1->text(), "Understanding Pagemole's Symbols");
  ClickTab(box.TabSet1, 0);
  EXPECT_TRUE(box.ProductName->isVisible());
  EXPECT_TRUE(box.Version->isVisible());
}

TEST(AboutBox, HistoryAndTheIconOpenTheirBoxes) {
  TTestHome home;
  TAboutBox box;
  box.show();
  QTest::mouseClick(box.History, Qt::LeftButton);
  QTest::mouseClick(box.ProgramIcon, Qt::LeftButton);
  ASSERT_EQ(home.Dialogs().Shown.size(), 2u);
  EXPECT_EQ(home.Dialogs().Shown[0].Kind, "latest");
  EXPECT_EQ(home.Dialogs().Shown[1].Kind, "message");
  EXPECT_EQ(home.Dialogs().Shown[1].Text, AuthorCredit());
  QTest::mouseClick(box.OKButton, Qt::LeftButton);
  EXPECT_EQ(box.result(), QDialog::Accepted);
}

TEST(Splash, IsABorderlessBoxWithTheNameAndTwoTips) {
  TTestHome home;
  TAlphaSplash splash;
  // The design size, grown where the fonts at hand run wider than the design's.
  EXPECT_EQ(splash.size(), QSize(241, 269).expandedTo(splash.minimumSizeHint()));
  splash.show();
  for (const QLabel* label : splash.findChildren<QLabel*>())
    EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(label->text()))
        << label->text().toStdString() << " is cut";
  EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
  QStringList texts;
  for (const QLabel* label : splash.findChildren<QLabel*>())
    if (!label->text().isEmpty()) texts << label->text();
  EXPECT_EQ(texts, QStringList({"Pagemole", "Try right-clicking items.", "See About... for more info."}));
}

TEST(SymbolLegend, ListsTheClockMarkOfOverdueItems) {
  // The sixth row of symbols: a page with the mark as the outline draws it.
  QImage marked = StatePictures()[TStatePicture::DocumentImage].convertToFormat(QImage::Format_RGB32);
  {
    // The painter has its own block so that it has finished before the image is compared.
    QPainter painter(&marked);
    DrawOverdueMark(painter, QRect(0, 0, 16, 12));
  }
  const QImage legend = SymbolLegend().toImage().convertToFormat(QImage::Format_RGB32);
  // Rows are 18 high below a margin of 4, so the row with index 5 starts at 4 + 90 = 94, and the
  // 12 high picture sits 3 lower, at y 97.
  EXPECT_EQ(legend.copy(4, 4 + 5 * 18 + 3, 16, 12), marked);
}

}  // namespace
