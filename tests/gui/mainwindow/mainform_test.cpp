/*
 * Drives whole main windows through menus, buttons, keys and mouse, and checks the widgets, the
 * document and the files that result. A window reads its settings, command line and cache index
 * while it is constructed, so a test makes its home first, prepares these, and only then makes the
 * window. Dialogs are served from the home: Answers feeds the questions, FileNames the file
 * choosers, and Texts gives back what was shown, by kind. The last tests count paint events to
 * check how repaints are gathered into frames.
 */
#include "mainwindow/mainform.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QFontInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include "app/inifile.h"
#include "app/settings.h"
#include "cache/cacheindex.h"
#include "documents/recovery.h"
#include "mainwindow/captionpanel.h"
#include "mainwindow/outlinecontrol.h"
#include "mainwindow/pacedpicture.h"
#include "mainwindow/windowbounds.h"
#include "model/kestitem.h"
#include "startup/startup.h"
#include "testsupport.h"
#include "viewers/asplash.h"

namespace {

// A home with its cache index, as start-up leaves it, for the window to load.
struct TFormHome : TTestHome {
  TFormHome() : TTestHome(false) { EnsureCacheIndex(); }
};

// Must run before the window is made, as the bounds are read then. The single line "mainX=100"
// gives "[Windows]", "mainX=100" and a closing line break.
void WriteWindowsSection(const QStringList& Lines) {
  WriteFileBytes(SettingsFileName(), ("[Windows]\n" + Lines.join('\n') + '\n').toUtf8());
}

int AddPage(TForm1& Form, const QString& Title, const QString& Path, int After = 0) {
  auto item = std::make_unique<TmyKestrineItem>(&Form.Owner.Status);
  item->Title = Title;
  item->Path = Path;
  return Form.Owner.Document.Outline1.Add(After, Title, std::move(item));
}

int AddFolder(TForm1& Form, const QString& Title) {
  auto item = std::make_unique<TmyFolderItem>(&Form.Owner.Status);
  item->Title = Title;
  return Form.Owner.Document.Outline1.Add(0, Title, std::move(item));
}

// Goes from outline line to shown row to a point in the viewport, which is where mouse events must
// be sent. The line needs a row of its own, so a folder is expanded before its children are asked
// for.
QPoint RowCentre(TForm1& Form, int Line) {
  const auto& rows = Form.OutlineControl->RowWalk();
  return rows.RowRect(rows.RowOfLine(Line), Form.OutlineControl->viewport()->width()).center();
}

TEST(MainForm, ControlsHaveTheirNamesSizesAndFonts) {
  TFormHome home;
  TForm1 form;
  form.show();
  const struct {
    const char* Name;
    int Width, Height;  // 0: any
  } controls[] = {{"StretchyPanel", 0, 53},   {"Panel2", 0, 25},           {"Panel1", 28, 0},
                  {"SubCaptionPanel", 0, 27}, {"OutlineToolPanel", 33, 0}, {"StatusPanel", 0, 18},
                  {"Outline1", 0, 0},         {"workArea", 0, 0},          {"CaptionPanel", 0, 0}};
  // An entry with 0 for both sizes is only checked to exist under its name.
  for (const auto& c : controls) {
    auto* widget = form.findChild<QWidget*>(c.Name);
    ASSERT_NE(widget, nullptr) << c.Name;
    if (c.Width) {
      EXPECT_EQ(widget->width(), c.Width) << c.Name;
    }
    if (c.Height) {
      EXPECT_EQ(widget->height(), c.Height) << c.Name;
    }
  }
  const struct {
    const char* Name;
    int X, Y;
    const char* Hint;
  } buttons[] = {{"UpdateBtn", 5, 1, "Retrieve all items"},
                 {"StopAllBtn", 29, 1, "Stop all retrieving"},
                 {"SendToBrowserBtn", 61, 1, "Load item into browser"},
                 {"GetFromBrowserBtn", 85, 1, "Grab item from browser"},
                 {"NewFolderBtn", 4, 24, "Add New Folder"},
                 {"NewItemBtn", 4, 48, "Add New Item"},
                 {"OutPromoteBtn", 4, 80, "Move item out"},
                 {"OutDemoteBtn", 4, 104, "Move item in"},
                 {"OutUpBtn", 4, 128, "Move item up"},
                 {"OutDnBtn", 4, 152, "Move item down"}};
  // The buttons are 25 pixels wide and high but neighbours stand 24 apart, as 5 and 29 or 24 and
  // 48, so they share one line of pixels.
  for (const auto& b : buttons) {
    auto* button = form.findChild<QToolButton*>(b.Name);
    ASSERT_NE(button, nullptr) << b.Name;
    EXPECT_EQ(button->geometry(), QRect(b.X, b.Y, 25, 25)) << b.Name;
    EXPECT_EQ(button->toolTip(), b.Hint) << b.Name;
  }
  // Nothing is being retrieved in a new window, so there is nothing to stop.
  EXPECT_FALSE(form.StopAllBtn->isEnabled());
  EXPECT_EQ(form.CaptionPanel->text(), " Ready");
  EXPECT_EQ(form.CaptionPanel->toolTip(), "Retrieval Status");
  // QFontInfo tells the font really in use, not the one asked for, so a substituted font fails
  // here.
  EXPECT_EQ(QFontInfo(form.CaptionPanel->font()).family(), "Liberation Sans");
  EXPECT_EQ(form.CaptionPanel->font().pixelSize(), 11);
  EXPECT_EQ(form.StatusPanel->font().pixelSize(), 11);
  EXPECT_EQ(form.windowTitle(), "Pagemole");
  // These labels only hold pictures; RotatingImage is the one that shows them.
  for (const char* hidden :
       {"RotateImage0", "RotateImage1", "RotateImage2", "RotateImage3", "RotateImage4", "SleepyImage"})
    EXPECT_FALSE(form.findChild<QLabel*>(hidden)->isVisible()) << hidden;
}

TEST(MainForm, LongCaptionsAndStatusLinesLeaveTheWindowItsSize) {
  TFormHome home;
  TForm1 form;
  form.show();
  // Lets the first layout settle, so that the size taken next is the final one.
  QCoreApplication::processEvents();
  const QSize size = form.size();
  // A path of 255 characters is a short string at its longest.
  const QString path = "http://127.0.0.1/" + QString(238, QLatin1Char('p'));
  // The address has 17 characters before the 238 letters, 255 together, and the words put in front
  // make both texts longer still.
  form.Owner.Status.SetStatusText("(not retrieved)    " + path);
  form.Owner.Status.SetCaption(" Retrieve until changed: " + path);
  QCoreApplication::processEvents();
  EXPECT_EQ(form.size(), size);
  // A label that asked for the width of its text would raise this minimum, and the layout would
  // then widen the window.
  EXPECT_LE(form.minimumSizeHint().width(), size.width());
}

TEST(MainForm, MenuEntriesHaveTheirTextsAndShortcuts) {
  TFormHome home;
  TForm1 form;
  // In a menu text, Qt shows what follows a tab in the shortcut column. That is how Exit names
  // both of its keys, while shortcut() returns just the first.
  const struct {
    const char* Name;
    const char* Text;
    const char* Shortcut;
  } entries[] = {{"New1", "&New", "Ctrl+N"},
                 {"Open1", "&Open...", "Ctrl+O"},
                 {"Save1", "&Save", "Ctrl+S"},
                 {"SaveAs1", "Sa&ve as...", ""},
                 {"Import1", "&Import...", ""},
                 {"Export1", "&Export...", ""},
                 {"Exit1", "E&xit\tCtrl+X, Ctrl+Q", "Ctrl+X"},
                 {"MnuDelete", "&Delete", "Ctrl+D"},
                 {"EditThisItem1", "&Edit this Item", "F2"},
                 {"CreateNewFolder1", "Create New &Folder", "Ctrl+F"},
                 {"CreateNewItem1", "Create New &Item", "Ctrl+I"},
                 {"NextUnreadItem1", "&Next Unread Item", "Ctrl+U"},
                 {"MarkAllRead1", "&Mark All Read", ""},
                 {"MnuOutlineTools", "&Outline Tools", ""},
                 {"MnuAutoRetrieval", "&Automatic Retrieval", ""},
                 {"MnuStayOnTop", "Stay On &Top", ""},
                 {"Preferences1", "&Preferences...", "Ctrl+R"},
                 {"About1", "&About...", ""},
                 {"ShowChangeHistory1", "Show Change &History...", ""}};
  for (const auto& e : entries) {
    auto* action = form.findChild<QAction*>(e.Name);
    ASSERT_NE(action, nullptr) << e.Name;
    EXPECT_EQ(action->text(), e.Text);
    EXPECT_EQ(action->shortcut(), QKeySequence(e.Shortcut)) << e.Name;
  }
  QStringList popup;
  for (const QAction* action : form.OutlinePopupMenu->actions())
    popup << (action->isSeparator() ? "-" : action->text());
  EXPECT_EQ(popup, QStringList({"Retrieve", "Load into Browser", "Stop Retrieving", "Edit this Item",
                                "Show this Item", "-", "Retrieve Until Changed", "-", "Next Unread Item",
                                "Mark All Read"}));
  EXPECT_FALSE(form.Save1->isEnabled());
  // No key may reach two commands.
  QStringList keys;
  // Qt runs neither action when two in a window share a key. The loop goes through shortcuts(), so
  // second keys such as Ctrl+Q are compared too.
  for (const QAction* action : form.findChildren<QAction*>())
    for (const QKeySequence& key : action->shortcuts()) {
      EXPECT_FALSE(keys.contains(key.toString())) << key.toString().toStdString();
      keys << key.toString();
    }
}

TEST(MainForm, WindowBoundsComeFromTheSettingsFile) {
  // Without stored bounds the default is used. A stored position off the screen drops the whole
  // entry: with mainX=-1000 even the usable 400 by 300 is replaced by 314 by 348. Bounds that fit
  // are taken as they are.
  const struct {
    QStringList Lines;
    QRect Expected;
  } cases[] = {{{}, QRect(43, 160, 314, 348)},
               {{"mainX=-1000", "mainY=5", "mainW=400", "mainH=300"}, QRect(43, 160, 314, 348)},
               {{"mainX=100", "mainY=120", "mainW=400", "mainH=300"}, QRect(100, 120, 400, 300)}};
  for (const auto& c : cases) {
    // A new home for each case keeps the settings of one from reaching the next.
    TFormHome home;
    if (!c.Lines.isEmpty()) WriteWindowsSection(c.Lines);
    TForm1 form;
    EXPECT_EQ(QRect(form.pos(), form.size()), c.Expected) << c.Lines.join(' ').toStdString();
  }
}

TEST(MainForm, RememberedBoundsAreFittedOnTheScreen) {
  TFormHome home;
  WriteWindowsSection({"mainX=602", "mainY=240", "mainW=1800", "mainH=1600"});
  TForm1 form;
  // Before the window is shown its frame is not known: a guess at it is left room for.
  const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
  const QMargins frame = GuessedFrame(1);
  EXPECT_TRUE(available.contains(QRect(form.pos(), form.size().grownBy(frame))))
      << form.x() << ',' << form.y() << ' ' << form.width() << 'x' << form.height();
  // Both stored sizes are too large here, so the window with its frame fills the available area
  // exactly. It is shrunk to fit, not put back to the default size.
  EXPECT_EQ(form.size().grownBy(frame), available.size());
}

TEST(MainForm, CtrlQQuitsThroughTheClosingQuestion) {
  TFormHome home;
  TForm1 form;
  form.show();
  form.activateWindow();
  // A shortcut works only in the active window, so the key must wait for activation.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  form.Owner.Document.SetModified(true);
  // No answer is queued for this first press, and the question then counts as cancelled.
  QTest::keySequence(&form, QKeySequence("Ctrl+Q"));
  EXPECT_EQ(home.Dialogs().Texts("yesnocancel"),
            QStringList{"Do you want to save your changes before you quit?"});
  EXPECT_TRUE(form.isVisible()) << "Cancel keeps the window";
  home.Dialogs().Answers.push_back(TAnswer::No);
  QTest::keySequence(&form, QKeySequence("Ctrl+Q"));
  EXPECT_FALSE(form.isVisible());
}

TEST(MainForm, ClosingWritesTheBoundsAndTheCacheIndex) {
  TFormHome home;
  {
    TForm1 form;
    form.show();
    form.move(70, 90);
    form.resize(420, 380);
    Cache->SetValue("Probe", "kept");
    // Closing writes the bounds and the index and also frees the index, so Cache must not be used
    // after this line.
    form.close();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(Cache, nullptr);
  }
  TIniFile ini(SettingsFileName());
  EXPECT_EQ(ini.ReadInteger("Windows", "mainX", 0), 70);
  EXPECT_EQ(ini.ReadInteger("Windows", "mainY", 0), 90);
  EXPECT_EQ(ini.ReadInteger("Windows", "mainW", 0), 420);
  EXPECT_EQ(ini.ReadInteger("Windows", "mainH", 0), 380);
  EXPECT_TRUE(ReadFileBytes(CacheIndexFileName()).contains("Probe"));
  // The second window reads what the first one wrote, which closes the circle from move and resize
  // to the restored rectangle.
  TForm1 again;
  EXPECT_EQ(QRect(again.pos(), again.size()), QRect(70, 90, 420, 380));
}

TEST(MainForm, ItemSizesGiveEvenItemHeights) {
  TFormHome home;
  TForm1 form;
  // The heights below are pixels at 96 dots per inch; at another density the comparison would mean
  // nothing.
  ASSERT_EQ(form.OutlineControl->logicalDpiY(), 96);
  // Indexed by the option, 0 to 5. The first two options share the height 14.
  const int heights[] = {14, 14, 16, 18, 22, 26};
  for (int options = 0; options <= 5; ++options) {
    form.SetMyOutlineOptions(options);
    EXPECT_EQ(form.OutlineControl->ItemHeight(), heights[options]) << options;
    EXPECT_EQ(form.GetMyOutlineOptions(), options);
  }
  // A value past the end is brought back to the last option, so 6 is stored as 5.
  form.SetMyOutlineOptions(6);
  EXPECT_EQ(form.GetMyOutlineOptions(), 5);
  EXPECT_EQ(form.OutlineControl->ItemHeight(), 26);
  EXPECT_EQ(QFontInfo(form.OutlineControl->font()).family(), "Liberation Sans");
}

TEST(MainForm, CloseWithChangesFollowsTheAnswer) {
  // Only Cancel keeps the window. With Yes no file name is queued, so the Save-as dialog is
  // cancelled and the window closes without writing a document.
  const struct {
    TAnswer Answer;
    bool Closes;
  } cases[] = {{TAnswer::Cancel, false}, {TAnswer::No, true}, {TAnswer::Yes, true}};
  for (const auto& c : cases) {
    TFormHome home;
    TForm1 form;
    form.show();
    AddPage(form, "Kept", "http://127.0.0.1/");
    form.Owner.Document.SetModified(true);
    home.Dialogs().Answers.push_back(c.Answer);  // Yes: the Save-as dialog is then cancelled
    form.close();
    EXPECT_EQ(home.Dialogs().Texts("yesnocancel"),
              QStringList{"Do you want to save your changes before you quit?"});
    EXPECT_EQ(!form.isVisible(), c.Closes);
    EXPECT_EQ(form.Owner.Document.Outline1.ItemCount(), 1);
    EXPECT_EQ(QDir(home.Path()).entryList({"*.pmo", "*.PMO"}), QStringList());
  }
}

TEST(MainForm, OpenAndSaveAsCheckTheExtension) {
  TFormHome home;
  TForm1 form;
  AddPage(form, "Page", "http://127.0.0.1/a.html");
  // A name without an extension gets one: LIST becomes LIST.pmo, and that full name is the
  // document's from then on.
  home.Dialogs().FileNames = {home.Path("LIST")};
  form.SaveAs1Click();
  EXPECT_EQ(form.Owner.Document.CurrentFileName, home.Path("LIST.pmo"));
  EXPECT_TRUE(QFile::exists(home.Path("LIST.pmo")));
  EXPECT_FALSE(form.Save1->isEnabled());

  // A file of another kind is refused with a message before the outline is touched, so the page
  // stays.
  home.Dialogs().FileNames = {home.Path("notes.txt")};
  form.Open1Click();
  EXPECT_TRUE(home.Dialogs().Texts("message").last().endsWith(
      "Can only open Pagemole (.PMO) files or import HTML bookmark (.HTM) files."));
  EXPECT_EQ(form.Owner.Document.Outline1.ItemCount(), 1);

  home.Dialogs().FileNames = {home.Path("list.txt")};
  form.SaveAs1Click();
  EXPECT_TRUE(home.Dialogs().Texts("message").last().endsWith(
      "Can only save as Pagemole (.PMO) files or export HTML bookmark (.HTM) files."));
  // A refused name leaves the earlier one in place and creates no file.
  EXPECT_EQ(form.Owner.Document.CurrentFileName, home.Path("LIST.pmo"));
  EXPECT_FALSE(QFile::exists(home.Path("list.txt")));

  form.New1Click();
  EXPECT_EQ(form.Owner.Document.Outline1.ItemCount(), 0);
  EXPECT_TRUE(form.Owner.Document.CurrentFileName.isEmpty());
  // The extension is accepted in capitals and with further letters after it, so list.PMOX opens
  // like LIST.pmo.
  QFile::copy(home.Path("LIST.pmo"), home.Path("list.PMOX"));
  for (const char* name : {"LIST.pmo", "list.PMOX"}) {
    home.Dialogs().FileNames = {home.Path(name)};
    form.Open1Click();
    // The count stays 1 on the second pass too, because opening replaces the outline and does not
    // add to it.
    ASSERT_EQ(form.Owner.Document.Outline1.ItemCount(), 1) << name;
    EXPECT_EQ(form.Owner.Document.Outline1.Data(1)->Path, "http://127.0.0.1/a.html");
    EXPECT_EQ(form.Owner.Document.CurrentFileName, home.Path(name));
    EXPECT_FALSE(form.Owner.Document.Modified());
  }
  // The document was unmodified before each New and Open, so no question was due.
  EXPECT_EQ(home.Dialogs().Texts("yesnocancel"), QStringList());
}

TEST(MainForm, ImportedBookmarksCountAsAChange) {
  TFormHome home;
  TForm1 form;
  AddPage(form, "Exported", "http://127.0.0.1/x.html");
  home.Dialogs().FileNames = {home.Path("marks")};
  form.Export1Click();
  ASSERT_TRUE(QFile::exists(home.Path("marks.htm")));
  home.Dialogs().FileNames = {home.Path("marks.htm")};
  // Import adds to what is there: the page already present and its exported copy make 2. This is
  // why it counts as a change, unlike opening.
  form.Import1Click();
  EXPECT_EQ(form.Owner.Document.Outline1.ItemCount(), 2);
  EXPECT_TRUE(form.Owner.Document.Modified());
  EXPECT_TRUE(form.Save1->isEnabled());
  home.Dialogs().Answers = {TAnswer::Cancel};
  form.New1Click();
  EXPECT_EQ(home.Dialogs().Texts("yesnocancel"),
            QStringList{"Do you want to save your changes before closing this file?"});
  EXPECT_EQ(form.Owner.Document.Outline1.ItemCount(), 2);
}

TEST(MainForm, AFailedSaveKeepsTheChangesAndTheWindow) {
  TFormHome home;
  TForm1 form;
  form.show();
  AddPage(form, "Page", "http://127.0.0.1/");
  form.Owner.Document.SetModified(true);
  // The folder does not exist, so the save cannot create its file.
  form.Owner.Document.CurrentFileName = home.Path("missing-folder/doc.pmo");
  // One Yes is used up by New and one by closing; both try to save and both must stop when that
  // fails.
  home.Dialogs().Answers = {TAnswer::Yes, TAnswer::Yes};
  form.New1Click();
  EXPECT_EQ(form.Owner.Document.Outline1.ItemCount(), 1);
  form.close();
  EXPECT_TRUE(form.isVisible());
  EXPECT_TRUE(form.Owner.Document.Modified());
}

TEST(MainForm, ARefusedSaveAsNameKeepsTheChangesAndTheWindow) {
  TFormHome home;
  TForm1 form;
  form.show();
  AddPage(form, "Page", "http://127.0.0.1/");
  form.Owner.Document.SetModified(true);
  // The user wants the changes kept but names a file that cannot be a document.
  home.Dialogs().Answers = {TAnswer::Yes, TAnswer::Yes};
  // Each attempt takes one name from the queue and gets one message, hence the two messages
  // counted at the end. A refused name keeps the window open, while a cancelled Save-as dialog
  // lets it close.
  home.Dialogs().FileNames = {home.Path("notes.txt"), home.Path("notes.txt")};
  form.New1Click();
  EXPECT_EQ(form.Owner.Document.Outline1.ItemCount(), 1);
  form.close();
  EXPECT_TRUE(form.isVisible());
  EXPECT_TRUE(form.Owner.Document.Modified());
  EXPECT_EQ(home.Dialogs().Texts("message").size(), 2);
}

TEST(MainForm, TheDeleteKeyDeletesWithoutCountingAsAChange) {
  TFormHome home;
  TForm1 form;
  form.show();
  QApplication::setActiveWindow(&form);
  AddPage(form, "First", "http://127.0.0.1/1");
  AddPage(form, "Second", "http://127.0.0.1/2");
  QTest::mouseClick(form.OutlineControl->viewport(), Qt::LeftButton, {}, RowCentre(form, 1));
  EXPECT_EQ(form.Owner.Document.Outline1.SelectedItem(), 1);
  // Deleting asks first, so the Ok has to be queued before the key is pressed.
  home.Dialogs().Answers = {TAnswer::Ok};
  QTest::keyClick(form.OutlineControl, Qt::Key_Delete);
  ASSERT_EQ(form.Owner.Document.Outline1.ItemCount(), 1);
  EXPECT_EQ(form.Owner.Document.Outline1.Text(1), "Second");
  // Deleting leaves the document unmodified, so the close below asks nothing.
  EXPECT_FALSE(form.Owner.Document.Modified());
  form.close();
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(home.Dialogs().Texts("yesnocancel"), QStringList());
}

TEST(MainForm, ThePopupEnablesWhatTheLineAllows) {
  TFormHome home;
  TForm1 form;
  form.show();
  const int page = AddPage(form, "Page", "http://127.0.0.1/p");
  const int folder = AddFolder(form, "Folder");
  // The page is added after the folder and then moved one level in, which makes it a child. Only
  // expanding the folder gives it a row, at folder + 1.
  form.Owner.Document.Outline1.LevelPlusOne(AddPage(form, "Empty path", "", folder));
  form.Owner.Document.Outline1.Expand(folder);
  const struct {
    QPoint At;
    int Line;
    bool Retrieve, UntilChanged, Browser;
  } cases[] = {{RowCentre(form, page), page, true, true, true},
               {RowCentre(form, folder), folder, true, false, false},
               {RowCentre(form, folder + 1), folder + 1, false, true, true},
               {QPoint(20, form.OutlineControl->viewport()->height() - 3), 0, false, false, true}};
  for (const auto& c : cases) {
    QTest::mouseClick(form.OutlineControl->viewport(), Qt::RightButton, {}, c.At);
    EXPECT_EQ(form.Owner.Commands.PopupItemIndex, c.Line);
    EXPECT_TRUE(form.OutlinePopupMenu->isVisible());
    EXPECT_EQ(form.PopupRetrieve1->isEnabled(), c.Retrieve) << c.Line;
    EXPECT_EQ(form.RetrieveUntilChanged1->isEnabled(), c.UntilChanged) << c.Line;
    EXPECT_FALSE(form.PopupStopRetrieving1->isEnabled());
    EXPECT_EQ(form.PopupSendToBrowser1->isEnabled(), c.Browser) << c.Line;
    // Closed so that the visibility check of the next case tells of its own click.
    form.OutlinePopupMenu->close();
  }
}

TEST(MainForm, OutlineToolsAndStayOnTopFollowTheirCheckMarks) {
  TFormHome home;
  // Set before the window is made, because the panel and its check mark take their first state
  // from it.
  Settings.ShowTools = true;
  TForm1 form;
  form.show();
  EXPECT_TRUE(form.OutlineToolPanel->isVisible());
  EXPECT_TRUE(form.MnuOutlineTools->isChecked());
  form.MnuOutlineTools->trigger();
  EXPECT_FALSE(form.OutlineToolPanel->isVisible());
  // Switching the panel off puts no ShowTools entry into the settings file.
  EXPECT_FALSE(ReadFileBytes(SettingsFileName()).contains("ShowTools"));
  form.MnuStayOnTop->trigger();
  EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
  // Qt hides a window whose flags are changed, so the command has to show it again.
  EXPECT_TRUE(form.isVisible());
  form.MnuStayOnTop->trigger();
  EXPECT_FALSE(form.windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST(MainForm, TheEyesShowTheFrameOrTheSleepyFace) {
  TFormHome home;
  TForm1 form;
  // Compares the pictures themselves, as each label has its own pixmap.
  const auto shown = [&] { return form.RotatingImage->pixmap().toImage(); };
  EXPECT_EQ(shown(), form.RotateImages[0]->pixmap().toImage());
  form.Owner.Retrieval.RestEyes();  // automatic retrieval is off
  EXPECT_EQ(shown(), form.SleepyImage->pixmap().toImage());
  // The next frame is counted from frame 0 although the sleepy face was showing, so frame 1
  // appears.
  form.Owner.Status.RotateImage();
  EXPECT_EQ(shown(), form.RotateImages[1]->pixmap().toImage());
  form.MnuAutoRetrieval->trigger();
  EXPECT_TRUE(form.Owner.Retrieval.AutoRetrieval());
  EXPECT_TRUE(form.MnuAutoRetrieval->isChecked());
  // With automatic retrieval on, resting goes back to frame 0 instead of the sleepy face.
  form.Owner.Retrieval.RestEyes();
  EXPECT_EQ(shown(), form.RotateImages[0]->pixmap().toImage());
  form.MnuAutoRetrieval->trigger();
  EXPECT_FALSE(form.Owner.Retrieval.AutoRetrieval());
  EXPECT_FALSE(form.MnuAutoRetrieval->isChecked());
}

TEST(MainForm, TheSplashStaysItsTimeAndNeverInBatchMode) {
  {
    TFormHome home;
    TForm1 form;
    ASSERT_NE(SplashForm, nullptr);
    EXPECT_TRUE(SplashForm->isVisible());
    form.show();
    QCoreApplication::processEvents();
    EXPECT_NE(SplashForm, nullptr);  // not yet 1600 ms
    // The test clock moves 1.7 seconds, past the 1600 ms, without real waiting. The check is then
    // called by hand, as no real time has passed for a timer.
    home.Clock().AdvanceSeconds(1.7);
    form.FreeSplashWhenDue();
    EXPECT_EQ(SplashForm, nullptr);
  }
  {
    TFormHome home;
    // The constructor decides about the splash, so the command line must be in place before it
    // runs.
    CommandLine = {"updateall"};
    TForm1 form;
    EXPECT_EQ(SplashForm, nullptr);
    form.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(form.isMinimized());
    EXPECT_TRUE(BatchStarted);
  }
}

}  // namespace

TEST(MainForm, TheRecoveryFileIsOfferedAfterTheStartupFileAndOpensUntitled) {
  TFormHome home;
  {
    TForm1 first;
    auto folder = std::make_unique<TmyFolderItem>(&first.Owner.Status);
    folder->Title = "Kept";
    first.Owner.Document.Outline1.Add(0, "Kept", std::move(folder));
    first.Owner.Document.SetModified(true);
    // Ends the first window's work as a signal would, which leaves the unsaved outline in the
    // recovery file.
    EndForSignal(first.Owner);
  }
  ASSERT_TRUE(QFile::exists(RecoveryFileName()));
  // The question comes up while the second window is constructed, so its answer must be waiting by
  // then.
  home.Dialogs().Answers = {TAnswer::Yes};
  TForm1 second;
  EXPECT_EQ(home.Dialogs().Texts("yesnocancel").size(), 1);
  ASSERT_EQ(second.Owner.Document.Outline1.ItemCount(), 1);
  EXPECT_EQ(second.Owner.Document.Outline1.Text(1), "Kept");
  // The recovered outline still counts as unsaved and belongs to no file. Its recovery file is
  // gone once it has been taken in.
  EXPECT_TRUE(second.Owner.Document.Modified());
  EXPECT_TRUE(second.Owner.Document.CurrentFileName.isEmpty());
  EXPECT_FALSE(QFile::exists(RecoveryFileName()));
}

namespace {

// Counts the events of one type that reach a widget.
class TEventCounter : public QObject {
 public:
  // The filter sees each event before the widget does. A counter is declared after the form it
  // watches, so it goes first.
  TEventCounter(QWidget* Widget, QEvent::Type Type) : Type(Type) { Widget->installEventFilter(this); }
  int Count = 0;

 protected:
  bool eventFilter(QObject* /*Watched*/, QEvent* Event) override {
    if (Event->type() == Type) ++Count;
    // False passes the event on, so the widget still paints as usual while it is counted.
    return false;
  }

 private:
  QEvent::Type Type;
};

}  // namespace

TEST(MainForm, PaintingFollowsTheScreenNotTheEvents) {
  TFormHome home;
  TForm1 form;
  form.show();
  // The first drawing has to be over before the counters are attached, or it would be counted with
  // the rest.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  QCoreApplication::processEvents();
  TEventCounter outlinePaints(form.OutlineControl->viewport(), QEvent::Paint);
  TEventCounter captionPaints(form.CaptionPanel, QEvent::Paint);
  TEventCounter eyesPaints(form.RotatingImage, QEvent::Paint);
  // A label whose text changes its size hint makes Qt send this event to the parent; the count
  // shows whether that happened.
  TEventCounter layouts(form.CaptionPanel->parentWidget(), QEvent::LayoutRequest);

  // Many changes between two frames: every text is set in its order, one drawing shows the last.
  for (int i = 0; i < 50; ++i) {
    form.Owner.Status.SetCaption(QStringLiteral(" Received %1 bytes from http://a/").arg(i * 200));
    form.Owner.Status.RepaintOutline();
    form.Owner.Status.RotateImage();
    static_cast<TItemOwner&>(form.Owner.Status).RepaintRotatingImageNow();
  }
  // The last pass has i at 49, and 49 times 200 is 9800.
  EXPECT_EQ(form.CaptionPanel->text(), " Received 9800 bytes from http://a/");
  // The event loop has not run since the first change, so any paint counted here was made directly
  // by a call.
  EXPECT_EQ(outlinePaints.Count, 0) << "nothing is drawn inside the handlers";
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return outlinePaints.Count > 0 && captionPaints.Count > 0 && eyesPaints.Count > 0; }));
  // Fifty requests for each widget end in one drawing of it.
  EXPECT_EQ(outlinePaints.Count, 1);
  EXPECT_EQ(captionPaints.Count, 1);
  EXPECT_EQ(eyesPaints.Count, 1);
  EXPECT_EQ(layouts.Count, 0) << "a caption change costs no layout pass";

  // Minimized, as in batch mode, the window draws nothing, and it is drawn whole when it comes back.
  form.showMinimized();
  // With updates disabled Qt ignores requests to repaint, so the changes below touch only the
  // stored text.
  EXPECT_FALSE(form.updatesEnabled());
  outlinePaints.Count = captionPaints.Count = 0;
  for (int i = 0; i < 5; ++i) {
    form.Owner.Status.SetCaption(QStringLiteral(" Minimized %1").arg(i));
    form.Owner.Status.RepaintOutline();
    form.Owner.Status.RotateImage();
  }
  // Runs the event loop long enough for a delayed repaint to show itself.
  QTest::qWait(50);
  EXPECT_EQ(outlinePaints.Count + captionPaints.Count, 0);
  form.showNormal();
  EXPECT_TRUE(form.updatesEnabled());
  EXPECT_TRUE(QTest::qWaitFor([&] { return outlinePaints.Count > 0 && captionPaints.Count > 0; }));
  EXPECT_EQ(form.CaptionPanel->text(), " Minimized 4");
}

TEST(MainForm, ALongReadDrawsItsProgressAtOnceButAtMostOnceAFrame) {
  TFormHome home;
  TForm1 form;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  QCoreApplication::processEvents();
  TEventCounter statusPaints(form.StatusPanel, QEvent::Paint);
  // As a read of a large document does: the event loop does not run between the steps.
  for (int i = 1; i <= 50; ++i) {
    form.Owner.Status.SetStatusText(QStringLiteral("Loading: %1 items").arg(i * 20));
    form.Owner.Status.RepaintStatusPanel();
  }
  // The first step draws directly, without the event loop. The other 49 fall into the same frame
  // and are put off.
  EXPECT_EQ(statusPaints.Count, 1);
  // The second drawing is the one put off. It comes when the loop runs again and shows the last
  // text, 50 times 20 items, so the final state is not lost.
  ASSERT_TRUE(QTest::qWaitFor([&] { return statusPaints.Count == 2; }));
  EXPECT_EQ(form.StatusPanel->text(), "Loading: 1000 items");
}
