// The main window's browser commands reach the link through the buttons, the popup and the owner.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QToolButton>

#include "app/settings.h"
#include "browser/browserlink.h"
#include "browser/renderer.h"
#include "cache/cacheindex.h"
#include "mainwindow/mainform.h"
#include "model/kestitem.h"
#include "outline/outlinetree.h"
#include "render_fixture.h"
#include "retrieval/schedulr.h"
#include "server_fixture.h"
#include "testsupport.h"

namespace {

// The index must exist before a TForm1 is built, so each test declares its home first. The form is
// then also destroyed first, while its home still stands.
struct TFormHome : TTestHome {
  TFormHome() : TTestHome(false) { EnsureCacheIndex(); }
};

TEST(BrowserCommands, ButtonsAndPopupLoadAndGrab) {
  TFormHome home;
  TForm1 form;
  // Plays the browser's debugging endpoint. The port goes into the settings before any button is
  // pressed, and the answer can be exchanged while the server runs.
  TScriptedServer endpoint(TServerScript::Answer, HttpResponse(R"({"id":"TAB"})"));
  AnswerAsBrowser(endpoint);
  Settings.DebugPort = endpoint.Port();
  auto page = std::make_unique<TmyKestrineItem>(&form.Owner.Status);
  page->Title = "Page";
  page->Path = "http://127.0.0.1/p";
  page->LastChanged = 45000.5;
  // Add takes the item over, so the plain pointer is kept to read LastSeen afterwards.
  TmyKestrineItem* item = page.get();
  const int line = form.Owner.Document.Outline1.Add(0, "Page", std::move(page));

  // Nothing is selected yet, so this click ends in a message. It is the one dialog that the last
  // check of the test counts.
  form.SendToBrowserBtn->click();
  EXPECT_EQ(home.Dialogs().Texts(),
            QStringList{"You must select an item in the outline before your browser can load it."});
  form.Owner.Document.Outline1.SetSelectedItem(line);
  form.SendToBrowserBtn->click();
  EXPECT_EQ(form.CaptionPanel->text(), " Sent to browser: Page");
  EXPECT_EQ(item->LastSeen, item->LastChanged);

  // LastSeen is put back so that the next equality can only come from the popup command. No right
  // click happens here, so the line it acts on is set by hand.
  item->LastSeen = Never;
  form.Owner.Commands.PopupItemIndex = line;
  form.PopupSendToBrowser1->trigger();
  EXPECT_EQ(item->LastSeen, item->LastChanged);

  endpoint.Response = HttpResponse(R"([{"type":"page","url":"http://127.0.0.1/g","title":"Grabbed"}])");
  form.GetFromBrowserBtn->click();
  ASSERT_EQ(form.Owner.Document.Outline1.ItemCount(), 2);
  EXPECT_EQ(form.Owner.Document.Outline1.Data(2)->Title, "Grabbed");
  EXPECT_EQ(form.CaptionPanel->text(), "Added item for \"Grabbed\".");
  EXPECT_EQ(home.Dialogs().Texts().size(), 1);
}

TEST(BrowserCommands, TheBrowsersHintsFitTheCaptionAtTheFirstWidth) {
  TFormHome home;
  TForm1 form;
  form.show();
  // The hints are measured with the panel's own font and with the leading space that the caption
  // puts before them.
  for (const QString& hint : {GrabbingHint, LogInCaption, LogInKeptCaption, ForgottenCaption})
    EXPECT_LE(QFontMetrics(form.CaptionPanel->font()).horizontalAdvance(" " + hint),
              form.CaptionPanel->width())
        << hint.toStdString();
}

// The log-in window opens at the selected page, or at a blank page, and never at what is no address.
TEST(BrowserCommands, TheLogInWindowOpensVisiblyAtTheSelectedPageOnTheRenderersProfile) {
  TFormHome home;
  TForm1 form;
  Settings.BrowserPath = home.Path("chromium");
  // Stays until it is ended, and tells what it was started with.
  WriteStandInBrowser(Settings.BrowserPath,
                      "open(sys.argv[0] + '.args', 'w').write('\\n'.join(sys.argv[1:]))\ntime.sleep(60)");
  // One line for each outcome: a web address, a folder without an address, and a path that would
  // read as a command-line switch.
  TOutlineTree& outline = form.Owner.Document.Outline1;
  auto page = std::make_unique<TmyKestrineItem>(&form.Owner.Status);
  page->Path = "http://127.0.0.1:9/account";
  const int pageLine = outline.Add(0, "Page", std::move(page));
  auto option = std::make_unique<TmyKestrineItem>(&form.Owner.Status);
  option->Path = "--user-data-dir=x";
  const int optionLine = outline.Add(0, "Option", std::move(option));
  auto folder = std::make_unique<TmyKestrineItem>(&form.Owner.Status);
  folder->IsFolder = true;
  const int folderLine = outline.Add(0, "Folder", std::move(folder));
  const TRenderer& renderer = form.Owner.Retrieval.Scheduler->Renderer();
  const QString record = Settings.BrowserPath + ".args";

  struct TCase {
    int Line;
    QString Opened;  // the last argument; empty: refused
  };
  for (const TCase& c : {TCase{pageLine, "http://127.0.0.1:9/account"}, TCase{folderLine, "about:blank"},
                         TCase{optionLine, {}}}) {
    SCOPED_TRACE(c.Line);
    // A record left by the case before would end the wait below at once, with the wrong arguments
    // in it.
    QFile::remove(record);
    home.Dialogs().Shown.clear();
    form.Owner.Status.SetCaption({});
    outline.SetSelectedItem(c.Line);
    form.LogInForRendering1->trigger();
    // A refusal comes before any process is started, so there is neither a window nor a record.
    if (c.Opened.isEmpty()) {
      EXPECT_EQ(home.Dialogs().Texts(), QStringList{"This address cannot be sent to a browser."});
      EXPECT_FALSE(renderer.LogInWindow());
      EXPECT_FALSE(QFile::exists(record));
      continue;
    }
    EXPECT_EQ(form.CaptionPanel->text(), " " + LogInCaption);
    // The script creates the file before its text is written out, so existing is not enough: it
    // must also have content.
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(record) && !ReadFileBytes(record).isEmpty(); }));
    const QStringList arguments = QString::fromUtf8(ReadFileBytes(record)).split('\n');
    // The bare "--" ends the switches, so what follows it is taken as an address.
    EXPECT_EQ(arguments.mid(arguments.size() - 2), (QStringList{"--", c.Opened}));
    EXPECT_TRUE(arguments.contains("--remote-debugging-pipe"));
    EXPECT_TRUE(arguments.contains("--user-data-dir=" + home.Path("render-profile")));
    EXPECT_FALSE(arguments.contains("--headless"));
    // Forgetting also ends the open window, so the next case starts without one.
    form.ForgetLogIns1->trigger();
    EXPECT_EQ(form.CaptionPanel->text(), " " + ForgottenCaption);
    EXPECT_FALSE(renderer.LogInWindow());
  }
}

TEST(BrowserCommands, ClosingTheLogInWindowSaysItsLogInsAreKept) {
  TFormHome home;
  TForm1 form;
  Settings.BrowserPath = home.Path("chromium");
  // Shows a page, loses it as when the user closes the window, and stays until it is ended.
  WriteStandInBrowser(
      Settings.BrowserPath,
      "os.write(4, b'{\"method\":\"Target.targetCreated\",\"params\":{\"targetInfo\":"
      "{\"targetId\":\"P\",\"type\":\"page\"}}}\\0')\n"
      "os.write(4, b'{\"method\":\"Target.targetDestroyed\",\"params\":{\"targetId\":\"P\"}}\\0')\n"
      "time.sleep(60)");
  form.LogInForRendering1->trigger();
  EXPECT_EQ(form.CaptionPanel->text(), " " + LogInCaption);
  const TRenderer& renderer = form.Owner.Retrieval.Scheduler->Renderer();
  // The script sleeps on after its messages, so it is the lost page, not the end of the process,
  // that closes the log-in.
  ASSERT_TRUE(WaitFor([&] { return !renderer.LogInWindow(); }));
  EXPECT_EQ(form.CaptionPanel->text(), " " + LogInKeptCaption);
  EXPECT_TRUE(home.Dialogs().Shown.empty());
}

}  // namespace
