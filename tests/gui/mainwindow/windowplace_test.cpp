// The main window's place on a 1600 x 1000 screen at the scale factor this process runs at. Each scale
// runs in a process of its own (the tests gui_window_place_scale1 and _scale2), since Qt reads the
// factor once as it starts; elsewhere these tests say "skipped".
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include "app/inifile.h"
#include "app/settings.h"
#include "cache/cacheindex.h"
#include "mainwindow/mainform.h"
#include "testsupport.h"

namespace {

class WindowPlace : public testing::Test {
 protected:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("PAGEMOLE_WINDOW_SCALE")) GTEST_SKIP() << "run at each scale on its own";
    Scale = qEnvironmentVariable("PAGEMOLE_WINDOW_SCALE").toDouble();
    ASSERT_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), Scale);
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size(), QSize(1600, 1000) / Scale);
    Home = std::make_unique<TTestHome>(false);
    EnsureCacheIndex();
  }
  // The window as a start finds it with these device pixels saved, on screen and settled.
  void Start(const QByteArray& Saved) {
    WriteSettledSettings(*Home, "[Windows]\r\n" + Saved);
    LoadSettings();
    Form = std::make_unique<TForm1>();
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    QCoreApplication::processEvents();
  }
  QRect Saved() const {
    const TIniFile ini(SettingsFileName());
    return QRect(ini.ReadInteger("Windows", "mainX", 0), ini.ReadInteger("Windows", "mainY", 0),
                 ini.ReadInteger("Windows", "mainW", 0), ini.ReadInteger("Windows", "mainH", 0));
  }

  qreal Scale = 1;
  std::unique_ptr<TTestHome> Home;
  std::unique_ptr<TForm1> Form;
};

TEST_F(WindowPlace, ASavedPlaceIsTheSameSpotOfTheScreenAndIsSavedAsItWas) {
  Start("mainX=100\r\nmainY=50\r\nmainW=700\r\nmainH=900\r\n");
  EXPECT_EQ(Form->pos(), QPoint(100, 50) / Scale);
  EXPECT_EQ(Form->size(), QSize(700, 900) / Scale);
  Form->ReallyClose();
  EXPECT_EQ(Saved(), QRect(100, 50, 700, 900));
}

TEST_F(WindowPlace, AWindowLargerThanTheScreenFitsWithItsFrame) {
  Start("mainX=0\r\nmainY=0\r\nmainW=1600\r\nmainH=1000\r\n");
  const QRect available = Form->screen()->availableGeometry();
  ASSERT_NE(Form->frameGeometry(), Form->geometry()) << "the platform draws a frame";
  EXPECT_TRUE(available.contains(Form->frameGeometry()))
      << Form->frameGeometry().x() << ',' << Form->frameGeometry().y() << ' ' << Form->frameGeometry().width()
      << 'x' << Form->frameGeometry().height();
  // The status line at the bottom is on the screen.
  EXPECT_LE(Form->StatusPanel->mapToGlobal(QPoint(0, Form->StatusPanel->height())).y(),
            available.bottom() + 1);
  Form->ReallyClose();
  const QRect saved = Saved();
  EXPECT_TRUE(QRect(0, 0, 1600, 1000).contains(saved)) << saved.width() << 'x' << saved.height();
  EXPECT_GT(saved.height(), 1000 - 100);
}

}  // namespace
