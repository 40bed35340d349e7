// The main window's browser commands reach the link through the buttons, the popup and the owner.
#include <gtest/gtest.h>

#include <QAction>
#include <QFontMetrics>
#include <QLabel>
#include <QToolButton>

#include "app/settings.h"
#include "browser/browserlink.h"
#include "cache/cacheindex.h"
#include "mainwindow/mainform.h"
#include "model/kestitem.h"
#include "server_fixture.h"
#include "testsupport.h"

namespace {

struct TFormHome : TTestHome {
  TFormHome() : TTestHome(false) { EnsureCacheIndex(); }
};

TEST(BrowserCommands, ButtonsAndPopupLoadAndGrab) {
  TFormHome home;
  TForm1 form;
  TScriptedServer endpoint(TServerScript::Answer, HttpResponse(R"({"id":"TAB"})"));
  AnswerAsBrowser(endpoint);
  Settings.DebugPort = endpoint.Port();
  auto page = std::make_unique<TmyKestrineItem>(&form.Owner.Status);
  page->Title = "Page";
  page->Path = "http://127.0.0.1/p";
  page->LastChanged = 45000.5;
  TmyKestrineItem* item = page.get();
  const int line = form.Owner.Document.Outline1.Add(0, "Page", std::move(page));

  form.SendToBrowserBtn->click();
  EXPECT_EQ(home.Dialogs().Texts(),
            QStringList{"You must select an item in the outline before your browser can load it."});
  form.Owner.Document.Outline1.SetSelectedItem(line);
  form.SendToBrowserBtn->click();
  EXPECT_EQ(form.CaptionPanel->text(), " Sent to browser: Page");
  EXPECT_EQ(item->LastSeen, item->LastChanged);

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

TEST(BrowserCommands, TheGrabbingHintFitsTheCaptionAtTheFirstWidth) {
  TFormHome home;
  TForm1 form;
  form.show();
  EXPECT_LE(QFontMetrics(form.CaptionPanel->font()).horizontalAdvance(" " + GrabbingHint),
            form.CaptionPanel->width());
}

}  // namespace
