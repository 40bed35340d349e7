/*
 * Tests the window that shows an outline item's stored copy as source, plain text, changes or
 * picture, from its opening to its end with the item. Simple tests put a response into the item
 * with Store(), open a window with Open() and read its widgets. Tests of retrieval point the item
 * at a scripted server and wait with the event loop running until the item or the window's caption
 * says it is done. Opening a window marks the item as read, so tests about unseen changes depend
 * on when windows are opened. Dates are taken from the test home's clock, which the tests move on
 * themselves.
 */
#include "viewers/received.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include "app/messages.h"
#include "app/settings.h"
#include "cache/cachefile.h"
#include "cache/cacheindex.h"
#include "cache/keptcopies.h"
#include "gifmaker.h"
#include "mainwindow/mainform.h"
#include "model/kestitem.h"
#include "server_fixture.h"
#include "testsupport.h"
#include "viewers/changesview.h"
#include "viewers/finddialog.h"
#include "viewers/gifpicture.h"
#include "viewers/plaintip.h"
#include "views/gifzoom.h"

namespace {

// Page below is built from this constant, so it has to stay defined first: globals of one source
// file are initialised in the order they are written. The word "alpha" serves as a change inside
// the header.
const QByteArray PageHeader =
    "HTTP/1.0 200 OK\r\nDate: Mon, 16 Dec 1996 11:25:53 GMT\r\nServer: alpha\r\n"
    "Content-Type: text/html; charset=utf-8\r\n\r\n";
// Accented and multi-byte characters in front of the change in the body.
const QByteArray Page = PageHeader +
                        "<title>Caf\xc3\xa9 \xe2\x82\xac</title><p>Na\xc3\xafve <b>Zebra</b> crossing"
                        "<ul><li>one</ul>";

// Gives a response in the form Store() takes: header, blank line, then the bytes of a GIF. The
// number of pixels has to be Width times Height.
QByteArray GifResponse(int Width, int Height) {
  return "HTTP/1.0 200 OK\r\nContent-type: image/gif\r\n\r\n" +
         MakeGifOfPixels(Width, Height, TestPixels(Width * Height, 256, 7));
}

// A main window with one page item that holds a stored copy.
struct TWindowFixture {
  TWindowFixture() {
    auto item = std::make_unique<TmyKestrineItem>(&Form.Owner.Status);
    // The outline owns the item from Add() on. This pointer is for reading and changing it, and is
    // invalid once a test takes the item out of the outline.
    Item = item.get();
    Item->Title = "Cafe page";
    // An address for display. Tests that really retrieve replace it with the URL of their scripted
    // server.
    Item->Path = "http://127.0.0.1:1/page.html";
    DrawCacheID(Item);
    Line = Form.Owner.Document.Outline1.Add(0, Item->Title, std::move(item));
  }

  // Leaves the item as a retrieval would, in memory and without a cache file. ChangePos is a byte
  // offset into the whole response, header included; at 0 no place of a change is known and the
  // Goto Change button is disabled.
  void Store(const QByteArray& Data, int ChangePos = 0) {
    Item->Data = Data;
    Item->DataSize = int(Data.size());
    Item->ChangePos = ChangePos;
    Item->LastRetrieved = Home.Clock().NowValue;
  }

  // Opens a window as the outline does and returns it.
  TReceivedDataForm* Open() {
    // ShowItemWindow() is not asked for its window. The new one is found as the one absent from
    // this list, and null means that none was opened.
    const QList<TReceivedDataForm*> before = Windows();
    Form.ShowItemWindow(Item);
    for (TReceivedDataForm* window : Windows())
      if (!before.contains(window)) return window;
    return nullptr;
  }

  // Searches the whole application, not just this fixture's windows, so a test must not leave
  // windows behind. A window that no longer has an item is not counted.
  static QList<TReceivedDataForm*> Windows() {
    QList<TReceivedDataForm*> windows;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* window = qobject_cast<TReceivedDataForm*>(top); window && window->Item) windows << window;
    return windows;
  }

  // The cache index is made in the constructor of Home so that it is there before Form, the next
  // member, is built. The body of the fixture's constructor would be too late for that. Being
  // declared first, Home is also destroyed last.
  struct THome : TTestHome {
    THome() : TTestHome(false) { EnsureCacheIndex(); }
  } Home;
  TForm1 Form;
  TmyOutlineItem* Item;
  int Line;
};

QString Selected(const TReceivedDataForm* Window) {
  return Window->Memo1->textCursor().selectedText();
}

// Counts characters of the shown text, which is not the same as a byte offset such as ChangePos
// when line ends or accented letters come before it.
int SelectionStart(const TReceivedDataForm* Window) {
  return Window->Memo1->textCursor().selectionStart();
}

// Index 0 is the source, 1 the plain text, 2 the changes and 3 the history. Setting the index in
// code does not emit activated(), which a user's choice does, so the handler is called directly.
void ChooseView(TReceivedDataForm* Window, int Index) {
  Window->ViewStyleCombo->setCurrentIndex(Index);
  Window->ViewStyleComboChange();
}

// An owner whose window commands are recorded, for the buttons that call them.
struct TCommandOwner : TFakeOwner {
  TCommandOwner() {
    QObject::connect(&Commands, &TOutlineCommands::EditRequested,
                     [](TmyOutlineItem* Item) { Item->Title = "Edited"; });
    QObject::connect(&Commands, &TOutlineCommands::SendToBrowserRequested, [this](TmyOutlineItem* Item) {
      Sent.push_back(Item);
      // Recorded during the call because the cursor is back to its default by the time the click
      // returns.
      CursorWhileSending = ::Dialogs().Cursor();
    });
  }
  std::vector<TmyOutlineItem*> Sent;
  TCursorShape CursorWhileSending = TCursorShape::Default;
};

}  // namespace

TEST(ReceivedDataForm, HasTheControlsOfItsFormAndOpensANewWindowPerCall) {
  TWindowFixture f;
  f.Store(Page);
  TReceivedDataForm* window = f.Open();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(window->isModal());
  EXPECT_EQ(window->width(), 471);
  EXPECT_EQ(window->height(), 377);
  for (const char* name :
       {"Panel1",       "MainPanel",     "TitlePanel",     "PathPanel",   "InfoPanel",  "RedrawChanges",
        "BtnPanel",     "RetrieveBtn",   "EditBtn",        "Notebook1",   "Text",       "ImageGIF",
        "DataFindBtn",  "GotoChangeBtn", "ViewStyleCombo", "toBrowser1",  "Memo1",      "GifZoomComboBox",
        "ToBrowserBtn", "GifScrollBox",  "GifImage",       "FindDialog1", "TitleLabel", "PathLabel"})
    EXPECT_NE(window->findChild<QWidget*>(name), nullptr) << name;
  // This is also the height to which the window shrinks when there is no data to show.
  EXPECT_EQ(window->Panel1->height(), 73);
  // Room for the two lines of a failed retrieval.
  EXPECT_GE(window->InfoPanel->height(), 2 * window->InfoPanel->fontMetrics().lineSpacing());
  EXPECT_EQ(window->TitlePanel->height(), 15);
  EXPECT_EQ(window->PathPanel->height(), 15);
  EXPECT_EQ(window->BtnPanel->width(), 90);
  EXPECT_EQ(window->RetrieveBtn->text(), "&Retrieve");
  EXPECT_EQ(window->EditBtn->text(), "&Edit");
  EXPECT_EQ(window->DataFindBtn->text(), "&Find");
  EXPECT_EQ(window->GotoChangeBtn->text(), "&Goto Change");
  EXPECT_EQ(window->RedrawChanges->text(), "&Update this window when data changes.");
  EXPECT_TRUE(window->RedrawChanges->isChecked());
  EXPECT_EQ(window->Memo1->font().family(), "Courier New");
  EXPECT_EQ(window->Memo1->font().pointSize(), 9);
  EXPECT_EQ(window->InfoPanel->font().pointSize(), 8);
  EXPECT_EQ(window->Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(window->ViewStyleCombo->count(), 4);
  EXPECT_EQ(window->ViewStyleCombo->itemText(0), "HTML Source");
  EXPECT_EQ(window->ViewStyleCombo->itemText(2), "Changes");
  EXPECT_EQ(window->ViewStyleCombo->itemText(3), "History");
  EXPECT_EQ(window->ViewStyleCombo->currentText(), "Plain Text");
  QStringList zooms;
  for (int i = 0; i < window->GifZoomComboBox->count(); ++i) zooms << window->GifZoomComboBox->itemText(i);
  EXPECT_EQ(zooms, QStringList({"25%", "50%", "100%", "200%", "400%", "800%"}));
  EXPECT_EQ(window->GifZoomComboBox->currentText(), "100%");
  // Both browser buttons show the main window's glyph.
  EXPECT_FALSE(window->toBrowser1->icon().isNull());
  // Equal cache keys mean that the two icons share one image; two icons that merely look alike
  // would have different keys.
  EXPECT_EQ(window->ToBrowserBtn->icon().cacheKey(), f.Form.SendToBrowserBtn->icon().cacheKey());

  EXPECT_EQ(window->windowTitle(), "Cafe page");
  EXPECT_EQ(window->TitleLabel->text(), "Cafe page");
  EXPECT_TRUE(window->PathPanel->isVisible());
  EXPECT_EQ(window->PathLabel->text(), f.Item->Path);
  EXPECT_EQ(f.Item->ViewerCount, 1);
  // Store() was called without a position, so there is no change to go to.
  EXPECT_FALSE(window->GotoChangeBtn->isEnabled());
  EXPECT_EQ(window->focusWidget(), window->Memo1);

  TReceivedDataForm* second = f.Open();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, window);
  EXPECT_EQ(f.Item->ViewerCount, 2);
  // Showing again raises the count no more; closing lowers it only through CloseBtnClick.
  window->ShowItem(f.Item);
  EXPECT_EQ(f.Item->ViewerCount, 2);
  QPointer<TReceivedDataForm> closed(second);
  second->CloseBtnClick();
  // Closing only schedules the deletion. No event loop runs here, so the pending deletions are
  // carried out by hand, and the QPointer turns null when the window is gone.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(closed.isNull());
  EXPECT_EQ(f.Item->ViewerCount, 1);
}

TEST(ReceivedDataForm, TheOutlineOpensIt) {
  TWindowFixture f;
  f.Form.Owner.Document.Outline1.SetSelectedItem(f.Line);
  f.Form.PopupShowThisItem1->trigger();
  EXPECT_EQ(TWindowFixture::Windows().size(), 1);
  // At 0 a double click shows the item; the preferences use 2 for editing it.
  Settings.DoubleClick = 0;
  f.Form.Outline1DblClick();
  EXPECT_EQ(TWindowFixture::Windows().size(), 2);
  EXPECT_TRUE(f.Home.Dialogs().Texts().isEmpty()) << f.Home.Dialogs().Texts().join('\n').toStdString();
}

TEST(ReceivedDataForm, ShowingMarksTheItemReadAndRewritesItsIndexLine) {
  TWindowFixture f;
  f.Store(Page);
  // LastChanged later than LastSeen stands for a change nobody has looked at. Opening the window
  // copies the date of the change, 45000.25, into LastSeen.
  f.Item->LastChanged = 45000.25;
  f.Item->LastSeen = 44000.0;
  f.Open();
  EXPECT_EQ(f.Item->LastSeen, 45000.25);
  // The index keeps one line per cache id, with fields separated by bars: date of the change, date
  // seen, then the path. After opening, the first two are equal.
  const QString line = Cache->Value(QString::number(f.Item->CacheID));
  EXPECT_TRUE(line.startsWith(DateTimeToText(45000.25) + '|' + DateTimeToText(45000.25) + '|'))
      << line.toStdString();
  // The index on disk holds the read mark once the program has closed, for the next start.
  f.Form.ReallyClose();
  EXPECT_TRUE(
      ReadFileBytes(CacheIndexFileName())
          .contains(
              (DateTimeToText(45000.25) + '|' + DateTimeToText(45000.25) + '|' + f.Item->Path).toUtf8()));
}

TEST(ReceivedDataForm, ShowsWhatIsKnownOfTheRetrieval) {
  TWindowFixture f;
  // Never retrieved: no data area, and the window shrinks to its top area.
  TReceivedDataForm* empty = f.Open();
  EXPECT_EQ(empty->InfoPanel->text(), "This item has not been retrieved yet.");
  EXPECT_TRUE(empty->Notebook1->isHidden());
  // 73 is the height of the top panel alone, against 377 with the data area.
  EXPECT_EQ(empty->height(), 73);

  // A failed retrieval with older data still stored; the data area comes back at its height.
  f.Store(Page);
  f.Item->SetOutcome(TRetrievalOutcome::OpenFailed);
  empty->ShowItem(f.Item);
  // The tip can be compared in full, while the label is checked by its beginning because its lines
  // are cut to the width of the window.
  EXPECT_EQ(empty->InfoPanel->toolTip(),
            PlainToolTip("[Retrieval Error : Could not open socket; host name may be wrong.] \n"
                         "Last retrieval attempted: Wed 23/03/15  12:00:00 PM local time.    Data size: " +
                         QString::number(Page.size()) + " bytes."));
  EXPECT_TRUE(empty->InfoPanel->text().startsWith(
      "[Retrieval Error : Could not open socket; host name may be wrong.] \nLast retrieval attempted: "));
  EXPECT_FALSE(empty->Notebook1->isHidden());
  EXPECT_EQ(empty->height(), 377);
  // The reason of a failed handshake follows the code's text; a redirect names where it ended.
  f.Item->SetOutcome(TRetrievalOutcome::SecureFailed);
  f.Item->ResultReason = "certificate has expired";
  f.Item->RetrievedFrom = "https://elsewhere.example/";
  empty->ShowItem(f.Item);
  EXPECT_TRUE(empty->InfoPanel->text().startsWith(
      "[Retrieval Error : Secure connection failed. certificate has expired] \n"));
  EXPECT_TRUE(empty->InfoPanel->toolTip().endsWith("<br>Final address: https://elsewhere.example/</qt>"));
  // Both fields stay on the item until cleared, and would otherwise turn up in the cases that
  // follow.
  f.Item->ResultReason.clear();
  f.Item->RetrievedFrom.clear();
  // A rendered page's failure, and a rendered copy taken before its page settled.
  f.Item->SetOutcome(TRetrievalOutcome::ScriptsBusy);
  // Here the reason is not appended to the message as for the handshake but filled in as seconds:
  // "15" becomes "within 15 s".
  f.Item->ResultReason = "15";
  empty->ShowItem(f.Item);
  EXPECT_TRUE(empty->InfoPanel->text().startsWith(
      "[Retrieval Error : The page's scripts did not let its text be read within 15 s.] \n"));
  f.Item->SetOutcome(TRetrievalOutcome::NoFailure);
  f.Item->ResultReason.clear();
  // The note about an unsettled page comes from the stored header, not from the outcome: "15.00;
  // not settled" is shown as "15 s".
  f.Store("HTTP/1.1 200 OK\r\nX-Pagemole-Rendered: 15.00; not settled\r\n\r\n<p>partial</p>");
  empty->ShowItem(f.Item);
  EXPECT_TRUE(empty->InfoPanel->toolTip().contains("taken before the page settled (15 s)"))
      << empty->InfoPanel->toolTip().toStdString();

  f.Item->SetOutcome(TRetrievalOutcome::NoFailure);
  // Set before the window opens, so both the caption and the wording "retrieval started" have to
  // come from the item's state and not from a notification.
  f.Item->SetRetrieving(true);
  TReceivedDataForm* retrieving = f.Open();
  EXPECT_EQ(retrieving->windowTitle(), "Cafe page -- Retrieving...");
  EXPECT_TRUE(retrieving->InfoPanel->text().startsWith("Last retrieval started: Wed 23/03/15  12:00:00 PM"));
  f.Item->SetRetrieving(false);

  f.Item->Title.clear();
  // Store() cannot produce a negative size, so it is set by hand after the data. Opening answers
  // it with a message.
  f.Item->DataSize = -5;
  f.Open();
  EXPECT_EQ(f.Home.Dialogs().Texts("message").last(),
            MessageWithRequest("Error in memory. Item had negative size!"));
}

TEST(ReceivedDataForm, ReadsACopyLeftInItsCacheFileWhenItOpens) {
  TWindowFixture f;
  WriteFileBytes(CacheFileName(f.Item), Page);
  // Notes that a cache file exists but does not read it, as the next line confirms. The content is
  // loaded when a window first needs it.
  TestForExistingCache(f.Item);
  ASSERT_FALSE(f.Item->CacheLoaded);
  TReceivedDataForm* window = f.Open();
  EXPECT_TRUE(f.Item->CacheLoaded);
  EXPECT_TRUE(window->Memo1->toPlainText().contains(QString::fromUtf8("Na\xc3\xafve Zebra")));
  // The size counts the bytes of the whole response, header included, not the characters shown.
  EXPECT_TRUE(window->InfoPanel->text().endsWith("Data size: " + QString::number(Page.size()) + " bytes."));
}

TEST(ReceivedDataForm, AFolderShowsItsTitleOnly) {
  TWindowFixture f;
  auto folder = std::make_unique<TmyFolderItem>(&f.Form.Owner.Status);
  folder->Title = "Folder";
  TmyOutlineItem* item = folder.get();
  f.Form.Owner.Document.Outline1.Add(0, "Folder", std::move(folder));
  f.Form.ShowItemWindow(item);
  TReceivedDataForm* window = nullptr;
  // Looked up by item, since Open() in the fixture opens windows for its page item only.
  for (TReceivedDataForm* w : TWindowFixture::Windows())
    if (w->Item == item) window = w;
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->TitleLabel->text(), "Folder");
  EXPECT_TRUE(window->PathPanel->isHidden());
  EXPECT_TRUE(window->InfoPanel->text().isEmpty());
}

TEST(ReceivedDataForm, GotoChangeSelectsTheChangedCharacterInBothViews) {
  TWindowFixture f;
  // An offset into the raw bytes. Before "Zebra" stand five CR LF pairs, shown as single line
  // breaks, and three characters of two, three and two bytes, so the offset has to be translated
  // to find the place in the text. The plain view also leaves out the header and the tags.
  f.Store(Page, int(Page.indexOf("Zebra")));
  TReceivedDataForm* window = f.Open();
  EXPECT_TRUE(window->GotoChangeBtn->isEnabled());
  EXPECT_EQ(window->Memo1->toPlainText(),
            QString::fromUtf8("Caf\xc3\xa9 \xe2\x82\xac\n==========================\n\nNa\xc3\xafve Zebra "
                              "crossing\n\xe2\x80\xa2 one"));
  window->GotoChangeBtnClick();
  EXPECT_EQ(Selected(window), "Z");
  EXPECT_EQ(window->focusWidget(), window->Memo1);

  ChooseView(window, 0);
  EXPECT_TRUE(window->Memo1->toPlainText().startsWith("HTTP/1.0 200 OK\nDate: Mon"));
  window->GotoChangeBtnClick();
  EXPECT_EQ(Selected(window), "Z");
  EXPECT_EQ(window->Memo1->toPlainText().mid(SelectionStart(window), 5), "Zebra");

  // A change in the header: the source view finds it, the plain view keeps the place it had.
  f.Store(Page, int(Page.indexOf("alpha")));
  window->ShowItem(f.Item);
  window->GotoChangeBtnClick();
  EXPECT_EQ(window->Memo1->toPlainText().mid(SelectionStart(window), 5), "alpha");
  // "alpha" starts at 60 in the source view: 16 characters for the first line, 36 for the second
  // and 8 for "Server: ". The same number is expected after the switch, so the plain text must be
  // long enough to have that position.
  const int inHeader = SelectionStart(window);
  ChooseView(window, 1);
  window->GotoChangeBtnClick();
  EXPECT_EQ(SelectionStart(window), inHeader);
}

TEST(ReceivedDataForm, FindSelectsTheFirstOccurrenceWithItsCapitals) {
  TWindowFixture f;
  f.Store(PageHeader + "crossing Zebra zebra Zebra");
  TReceivedDataForm* window = f.Open();
  // Runs one search through the dialog, which has to close itself after the search whether or not
  // the text was found.
  const auto find = [&](const QString& Text) {
    window->DataFindBtnClick();
    EXPECT_TRUE(window->FindDialog1->isVisible());
    window->FindDialog1->SetFindText(Text);
    QTest::mouseClick(window->FindDialog1->FindNextBtn, Qt::LeftButton);
    EXPECT_FALSE(window->FindDialog1->isVisible());
  };
  find("zebra");
  // In "crossing Zebra zebra Zebra" the words start at 0, 9, 15 and 21. The lower-case word is
  // found at 15, so the capitalised one at 9 was passed over.
  EXPECT_EQ(SelectionStart(window), 15);
  EXPECT_EQ(Selected(window), "zebra");
  find("Zebra");
  EXPECT_EQ(SelectionStart(window), 9);
  // The same search gives 9 again and not 21: each search starts at the top of the text, not
  // behind the selection. That is also why "cross" is found at 0 afterwards.
  find("Zebra");
  EXPECT_EQ(SelectionStart(window), 9);
  find("cross");
  EXPECT_EQ(SelectionStart(window), 0);
  EXPECT_TRUE(f.Home.Dialogs().Shown.empty());
  // No word is written entirely in capitals, so this search fails and is answered with an
  // information box, not an error message.
  find("ZEBRA");
  EXPECT_EQ(f.Home.Dialogs().Texts("information"), QStringList{"Text not found"});
  EXPECT_TRUE(f.Home.Dialogs().Texts("message").isEmpty());
}

TEST(ReceivedDataForm, ShowsAGifAtEachZoomAndCopiesItWithC) {
  TWindowFixture f;
  f.Store(GifResponse(80, 60));
  TReceivedDataForm* window = f.Open();
  ASSERT_EQ(window->Notebook1->currentWidget()->objectName(), "ImageGIF");
  // The picture is converted by way of a bitmap file in the cache folder, which is still there
  // after opening.
  EXPECT_TRUE(QFileInfo::exists(CacheDir + "/tempgif.bmp"));
  EXPECT_EQ(window->GifImage->size(), QSize(80, 60));
  for (int zoom = 0; zoom < GifZoomCount; ++zoom) {
    window->GifZoomComboBox->setCurrentIndex(zoom);
    window->GifZoomComboBoxChange();
    EXPECT_EQ(window->GifImage->size(), GifZoomSize({80, 60}, zoom)) << zoom;
    // The scroll area keeps the same picture widget at each zoom; the widget is resized, not
    // replaced.
    EXPECT_EQ(window->GifScrollBox->widget(), window->GifImage);
  }
  // The picture larger than its area scrolls, and paints at its zoom.
  window->GifImage->grab(QRect(100, 100, 50, 50));
  // The loop ends at 800%, where 80 by 60 becomes 640 by 480, wider than the window's 471.
  EXPECT_GT(window->GifScrollBox->horizontalScrollBar()->maximum(), 0);

  QApplication::clipboard()->clear();
  QTest::keyClick(window->GifZoomComboBox, Qt::Key_C, Qt::ControlModifier);
  // The copy has the picture's own size, not the zoomed one. The line below checks that the key
  // did not also change the zoom in the box that received it.
  EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(80, 60));
  EXPECT_EQ(window->GifZoomComboBox->currentIndex(), GifZoomCount - 1);

  // On the text page the key is the memo's.
  f.Store(Page);
  window->ShowItem(f.Item);
  QApplication::clipboard()->clear();
  // Emptied so that the single letter typed next is the whole text.
  window->Memo1->clear();
  QTest::keyClick(window->Memo1, Qt::Key_C);
  EXPECT_TRUE(QApplication::clipboard()->image().isNull());
  EXPECT_EQ(window->Memo1->toPlainText(), "c");
}

TEST(ReceivedDataForm, BadDataGetsItsMessageOrAReadableView) {
  struct TCase {
    QByteArray Data;
    QString Message;     // empty: none
    QString MemoStarts;  // for a text view
  };
  // Has a zero byte in the body. The case below passes sizeof minus one as the length, which
  // leaves out the final terminator but keeps what follows the inner zero; without a length the
  // array would end there.
  static const char zeros[] = "HTTP/1.0 200 OK\r\n\r\nab\0cd";
  // Text without a header is laid out as a page, so its line break becomes a blank. An unknown
  // charset still gives readable text here, and a zero byte is shown as the replacement character.
  // The last literal is split because \xbd would otherwise take the following c and d as further
  // hex digits.
  for (const TCase& c : {
           TCase{"no header here\nat all", {}, "no header here at all"},
           TCase{"HTTP/1.0 200 OK\r\nContent-type: image/gif\r\n\r\nnot a gif",
                 "Error trying to convert gif image",
                 {}},
           TCase{"HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=x-nobody\r\n\r\ncaf\xc3\xa9",
                 {},
                 QString::fromUtf8("caf\xc3\xa9")},
           TCase{QByteArray(zeros, sizeof zeros - 1),
                 {},
                 QString::fromUtf8("ab\xef\xbf\xbd"
                                   "cd")},
       }) {
    TWindowFixture f;
    f.Store(c.Data);
    TReceivedDataForm* window = f.Open();
    ASSERT_NE(window, nullptr);
    if (c.Message.isEmpty()) {
      EXPECT_TRUE(f.Home.Dialogs().Shown.empty()) << f.Home.Dialogs().Texts().join('\n').toStdString();
      EXPECT_EQ(window->Memo1->toPlainText(), c.MemoStarts);
    } else {
      EXPECT_EQ(f.Home.Dialogs().Texts("message"), QStringList{MessageWithRequest(c.Message)});
    }
  }
}

TEST(ReceivedDataForm, RefreshesAfterARealRetrieval) {
  TWindowFixture f;
  TScriptedServer server(TServerScript::Answer, HttpResponse("first version"));
  f.Item->Path = server.Url("/page.html");
  TReceivedDataForm* window = f.Open();
  ASSERT_TRUE(window->Notebook1->isHidden());
  QTest::mouseClick(window->RetrieveBtn, Qt::LeftButton);
  // Checked directly after the click, before the events of the retrieval are processed: the
  // caption changes when the item is queued.
  EXPECT_EQ(window->windowTitle(), "Cafe page -- Retrieving...");
  EXPECT_EQ(f.Form.Owner.Status.Caption(), " Next to be retrieved: " + f.Item->Path);
  ASSERT_TRUE(WaitFor([&] { return !window->windowTitle().contains("Retrieving"); }));
  EXPECT_FALSE(window->Notebook1->isHidden());
  EXPECT_EQ(window->Memo1->toPlainText(), "first version");
  EXPECT_TRUE(window->InfoPanel->text().startsWith("Last retrieved: "));

  server.Response = HttpResponse("first edition");
  window->RetrieveBtnClick();
  ASSERT_TRUE(WaitFor([&] { return !window->windowTitle().contains("Retrieving"); }));
  EXPECT_EQ(window->Memo1->toPlainText(), "first edition");
  window->GotoChangeBtnClick();
  // "first version" and "first edition" agree in their first six characters, so the change is at
  // position 6, the "e".
  EXPECT_EQ(SelectionStart(window), 6);
  EXPECT_EQ(Selected(window), "e");

  // Unchanged: only the status and the button follow.
  window->RetrieveBtnClick();
  ASSERT_TRUE(WaitFor([&] { return !window->windowTitle().contains("Retrieving"); }));
  EXPECT_FALSE(window->GotoChangeBtn->isEnabled());

  // A window that does not follow the item keeps its caption.
  window->RedrawChanges->setChecked(false);
  window->RetrieveBtnClick();
  // The caption cannot show the end this time, so the wait looks at the item and at the server,
  // for which this is the fourth request of the test.
  ASSERT_TRUE(WaitFor([&] { return !f.Item->Retrieving && server.Requests.size() == 4; }));
  EXPECT_EQ(window->windowTitle(), "Cafe page -- Retrieving...");
}

TEST(ReceivedDataForm, ABotCheckIsNamedAndTheEarlierCopyStaysShown) {
  TWindowFixture f;
  TScriptedServer server;
  // The answers are used in order: the real page for the first retrieval, the bot check for the
  // second.
  server.Responses = {HttpResponse("the real page"),
                      "HTTP/1.1 429 Too Many Requests\r\n\r\n<title>Just a moment...</title>"};
  f.Item->Path = server.Url("/page.html");
  TReceivedDataForm* window = f.Open();
  for (int retrieval = 0; retrieval < 2; ++retrieval) {
    window->RetrieveBtnClick();
    ASSERT_TRUE(WaitFor([&] { return !window->windowTitle().contains("Retrieving"); }));
  }
  // The second answer is not stored over the first, so there is still a page to read under the
  // error message.
  EXPECT_EQ(window->Memo1->toPlainText(), "the real page");
  const QString info = window->InfoPanel->text();
  EXPECT_TRUE(
      info.startsWith("[Retrieval Error : The site answered with a bot check instead of the page.] \n"
                      "Last retrieval attempted: "))
      << info.toStdString();
  EXPECT_TRUE(window->InfoPanel->toolTip().endsWith(
      "<br>not compared: the answer was a bot check, not the page; the earlier copy stays</qt>"))
      << window->InfoPanel->toolTip().toStdString();
}

TEST(ReceivedDataForm, TheChangesViewShowsTheWordsChangedSinceTheLastLook) {
  TWindowFixture f;
  TScriptedServer server(TServerScript::Answer, HttpResponse("alpha beta gamma"));
  f.Item->Path = server.Url("/page.html");
  // Retrieves the page as it now is without showing it, the way a retrieval in the outline does.
  const auto retrieve = [&](const QByteArray& Body) {
    server.Response = HttpResponse(Body);
    // Comparing with the count before the request makes the wait cover exactly this retrieval;
    // Retrieving alone could still be false because nothing has started.
    const size_t asked = server.Requests.size();
    TReceivedDataForm* retriever = f.Open();
    // Keeps this helper window from following the item, which would show the new version and mark
    // it as read before the test looks at it.
    retriever->RedrawChanges->setChecked(false);
    retriever->RetrieveBtnClick();
    EXPECT_TRUE(WaitFor([&] { return !f.Item->Retrieving && server.Requests.size() == asked + 1; }));
    retriever->close();
    // Gives the next version a later date than this one.
    f.Home.Clock().AdvanceSeconds(60);
  };
  // Each row lists the differences from the row before, because a window showed that version in
  // between. A replaced word is given as old and new together, as in "beta BETA". A word on its
  // own was either added, like "delta" in the second row, or removed, like "delta" in the third.
  const struct {
    QByteArray Body;
    QStringList Changes;
    const char* Info;
  } versions[] = {
      {"alpha BETA gamma", {"beta BETA"}, "First counted difference: body"},
      {"alpha BETA gamma delta", {"delta"}, "First counted difference: body"},
      {"ALPHA BETA gamma", {"alpha ALPHA", "delta"}, "First counted difference: body"},
  };
  retrieve("alpha beta gamma");
  for (const auto& version : versions) {
    retrieve(version.Body);
    TReceivedDataForm* window = f.Open();
    ChooseView(window, 2);
    ASSERT_TRUE(window->ChangesView->isVisible());
    EXPECT_FALSE(window->Memo1->isVisible());
    EXPECT_TRUE(window->ChangesView->ChangesSummary->text().startsWith(
        QString::number(version.Changes.size()) + (version.Changes.size() == 1 ? " change" : " changes")))
        << window->ChangesView->ChangesSummary->text().toStdString();
    // Steps through the changes as often as the row has entries and collects what is selected each
    // time, so order and content are compared together.
    QStringList walked;
    for (qsizetype k = 0; k < version.Changes.size(); ++k) {
      window->ChangesView->NextChangeBtnClick();
      walked << window->ChangesView->ChangesMemo->textCursor().selectedText();
    }
    EXPECT_EQ(walked, version.Changes);
    EXPECT_TRUE(window->InfoPanel->text().contains(version.Info)) << window->InfoPanel->text().toStdString();
    window->close();
  }
  // Every change has been seen; unchanged, the page says why.
  retrieve("ALPHA BETA gamma");
  TReceivedDataForm* window = f.Open();
  EXPECT_TRUE(window->InfoPanel->text().endsWith("Unchanged: the same bytes as the copy before."))
      << window->InfoPanel->text().toStdString();
}

TEST(ReceivedDataForm, TheButtonsCallTheOwner) {
  TTestHome home;
  TCommandOwner owner;
  TmyKestrineItem item(&owner.Status);
  item.Title = "Page";
  const QIcon glyph(QPixmap(18, 18));
  // Calls the free function with a stand-alone owner, so the buttons can be tested without a main
  // window.
  ShowItemWindow(&item, &owner, glyph);
  ASSERT_EQ(TWindowFixture::Windows().size(), 1);
  TReceivedDataForm* window = TWindowFixture::Windows().first();
  QTest::mouseClick(window->ToBrowserBtn, Qt::LeftButton);
  window->toBrowser1->click();
  EXPECT_EQ(owner.Sent, (std::vector<TmyOutlineItem*>{&item, &item}));
  EXPECT_EQ(owner.CursorWhileSending, TCursorShape::HourGlass);
  EXPECT_EQ(home.Dialogs().Cursor(), TCursorShape::Default);
  window->EditBtnClick();
  // The owner's handler changes only the item. The new text in the label shows that the window
  // reads the title again after editing.
  EXPECT_EQ(window->TitleLabel->text(), "Edited");
  // The item lives on the stack and its windows point to it, so they are removed before it goes
  // out of scope.
  FreeDataWindows(&item);
  EXPECT_TRUE(TWindowFixture::Windows().isEmpty());
}

TEST(ReceivedDataForm, GoesWithItsItem) {
  TWindowFixture f;
  f.Store(Page);
  QPointer<TReceivedDataForm> window(f.Open());
  // TakeData() hands over the ownership and reset() destroys the item. The window has to go in the
  // same step, as no events are processed before the check.
  f.Form.Owner.Document.Outline1.TakeData(f.Line).reset();
  EXPECT_TRUE(window.isNull());
}

// Converting a picture lets events run, so the window can be closed, lose its item or be refreshed
// while ShowItem() is still at work. Deleting it at that moment would leave ShowItem() running on
// a destroyed object, so the deletion has to wait until it has returned.
TEST(ReceivedDataForm, StaysAliveThroughWhatHappensDuringADecode) {
  enum class TEvent { Close, DeleteItem, Refresh };
  for (const TEvent event : {TEvent::Close, TEvent::DeleteItem, TEvent::Refresh}) {
    TWindowFixture f;
    f.Store(GifResponse(64, 300));
    // Created directly instead of through Open(), because the timer's function needs the pointer
    // before ShowItem() is called.
    auto* window = new TReceivedDataForm(&f.Form.Owner, QIcon());
    QPointer<TReceivedDataForm> alive(window);
    bool ranDuringDecode = false;
    // A timer of zero fires the next time events are processed. Nothing between here and
    // ShowItem() does that, so a set flag proves that it ran inside the conversion.
    QTimer::singleShot(0, [&] {
      ranDuringDecode = true;
      switch (event) {
        case TEvent::Close:
          window->close();
          break;
        case TEvent::DeleteItem:
          f.Form.Owner.Document.Outline1.TakeData(f.Line).reset();
          break;
        case TEvent::Refresh:
          f.Store(Page, int(Page.indexOf("Zebra")));
          // Tells the refresh that the data is new, so the text has to be shown and not just the
          // status.
          f.Item->Changed = true;
          RefreshDataWindows(f.Item);
          break;
      }
    });
    window->ShowItem(f.Item);
    ASSERT_TRUE(ranDuringDecode);
    ASSERT_FALSE(alive.isNull());
    // The conversion finished with the window alive.
    EXPECT_EQ(window->GifImage->Picture().size(), QSize(64, 300));
    // Carries out the deletion that was put off. After Close and DeleteItem the window must now be
    // gone, while after Refresh it stays.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (event == TEvent::Refresh) {
      ASSERT_FALSE(alive.isNull());
      // The refresh that came in the middle was not lost: the window shows the text page, and its
      // change can be found.
      EXPECT_EQ(window->Notebook1->currentWidget()->objectName(), "Text");
      window->GotoChangeBtnClick();
      EXPECT_EQ(Selected(window), "Z");
      delete window;
    } else {
      EXPECT_TRUE(alive.isNull());
    }
  }
}

namespace {

// A page retrieved from a scripted server through the window's scheduler, its windows closed.
struct TRetrievedFixture : TWindowFixture {
  TScriptedServer Server{TServerScript::Answer, HttpResponse("alpha beta gamma")};
  TRetrievedFixture() { Item->Path = Server.Url("/page.html"); }
  // Retrieves through the scheduler and opens no window, so the change stays unseen. The wait
  // needs both conditions: the item is idle also before the retrieval begins, and the request
  // count rises before the answer is processed.
  void Retrieve(const QByteArray& Body) {
    Server.Response = HttpResponse(Body);
    const size_t asked = Server.Requests.size();
    Form.Owner.Retrieval.Retrieve(Line);
    EXPECT_TRUE(WaitFor([&] { return !Item->Retrieving && Server.Requests.size() == asked + 1; }));
    Home.Clock().AdvanceSeconds(60);
  }
  // What a new start knows of the page: the id, the dates and the path of its index line, the copy on disk.
  TmyOutlineItem* Restart() {
    auto item = std::make_unique<TmyKestrineItem>(&Form.Owner.Status);
    item->Title = Item->Title;
    item->Path = Item->Path;
    item->CacheID = Item->CacheID;
    item->LastChanged = Item->LastChanged;
    item->LastSeen = Item->LastSeen;
    TestForExistingCache(item.get());
    Form.Owner.Document.Outline1.Delete(Line);
    Item = item.get();
    Line = Form.Owner.Document.Outline1.Add(0, Item->Title, std::move(item));
    return Item;
  }
};

TEST(ReceivedDataForm, GotoChangeFindsTheChangeAgainAfterARestartFromTheKeptCopy) {
  // Run for both ways of comparing, since the place of the change has to be worked out again by
  // the same rule that found it.
  for (const qint16 mode : {CompareBytes, CompareText}) {
    SCOPED_TRACE(mode);
    TRetrievedFixture f;
    Settings.CompareMode = mode;
    f.Retrieve("alpha beta gamma");
    f.Retrieve("alpha BETA gamma");
    const QString noteThen = f.Item->CompareNote;
    f.Restart();
    // The new item does not know the place, yet its dates still show an unseen change. This is the
    // state from which opening has to compare with the kept copy.
    ASSERT_EQ(f.Item->ChangePos, 0);
    ASSERT_NE(f.Item->LastChanged, f.Item->LastSeen);
    TReceivedDataForm* window = f.Open();
    EXPECT_TRUE(window->GotoChangeBtn->isEnabled());
    window->GotoChangeBtnClick();
    // "alpha beta gamma" and "alpha BETA gamma" first differ at the "B".
    EXPECT_EQ(Selected(window), "B");
    EXPECT_EQ(f.Item->CompareNote, noteThen);
    // The tip is rich text, so the note appears in it with its special characters escaped.
    EXPECT_TRUE(window->InfoPanel->toolTip().contains(noteThen.toHtmlEscaped()));
  }
}

TEST(ReceivedDataForm, AnUnchangedRetrievalSinceTheChangeLosesNeitherItsPlaceNorItsNote) {
  TRetrievedFixture f;
  f.Retrieve("alpha beta gamma");
  f.Retrieve("alpha BETA gamma");
  f.Retrieve("alpha BETA gamma");
  // The third retrieval brought the same bytes and reset the place. As no window was open since
  // the change, opening one must find it again.
  ASSERT_EQ(f.Item->ChangePos, 0);
  TReceivedDataForm* window = f.Open();
  EXPECT_TRUE(window->GotoChangeBtn->isEnabled());
  EXPECT_TRUE(f.Item->CompareNote.startsWith("First counted difference: body"))
      << f.Item->CompareNote.toStdString();

  // Open, the window hears of the next retrievals: an unchanged one says so, a failed one says nothing
  // of a comparison it did not make.
  f.Retrieve("alpha BETA gamma");
  EXPECT_FALSE(window->GotoChangeBtn->isEnabled());
  EXPECT_TRUE(window->InfoPanel->toolTip().contains("Unchanged: the same bytes as the copy before."));
  // The server now drops the connection without an answer, so the body passed to the next call is
  // not sent.
  f.Server.Script = TServerScript::CloseUnanswered;
  f.Retrieve("");
  EXPECT_FALSE(window->InfoPanel->toolTip().contains("Unchanged"))
      << window->InfoPanel->toolTip().toStdString();
  EXPECT_FALSE(window->InfoPanel->toolTip().contains("difference"));
}

TEST(ReceivedDataForm, WithoutAKeptCopyTheNoteSaysWhyGotoChangeCannotGo) {
  TRetrievedFixture f;
  // Has to be set before the first retrieval: with a limit of 1 the current copy is the only one,
  // and the version before the change is not kept.
  Settings.KeepCopies = 1;
  f.Retrieve("alpha beta gamma");
  f.Retrieve("alpha BETA gamma");
  ASSERT_TRUE(KeptCopies(f.Item->CacheID).empty());
  f.Restart();
  TReceivedDataForm* window = f.Open();
  EXPECT_FALSE(window->GotoChangeBtn->isEnabled());
  // The reason ends up in the note, naming the setting, so the disabled button is explained to the
  // user.
  EXPECT_EQ(f.Item->CompareNote,
            "The place of the change is not known: no earlier copy of this page is kept to compare with "
            "(Copies kept is 1).");
}

TEST(ReceivedDataForm, TheStatusTakesTwoLinesCutAtTheEdgeAndTheTipHoldsItWhole) {
  TWindowFixture f;
  f.Store(Page);
  // The 300 letters make the note wider than the window, so its line has to be cut; the final
  // address is expected in the tip.
  f.Item->CompareNote = "First counted difference: body, byte 300, line 9: \"" + QString(300, 'w') + "\"";
  f.Item->RetrievedFrom = "https://elsewhere.example/";
  TReceivedDataForm* window = f.Open();
  window->show();
  const QStringList shown = window->InfoPanel->text().split('\n');
  ASSERT_EQ(shown.size(), 2);
  EXPECT_TRUE(shown[0].startsWith("Last retrieved: "));
  EXPECT_TRUE(shown[1].startsWith("First counted difference: body, byte 300"));
  // A cut line ends with the ellipsis character, which must fit into the width measured below as
  // well.
  EXPECT_TRUE(shown[1].endsWith(QChar(0x2026)));
  const QFontMetrics metrics(window->InfoPanel->font());
  for (const QString& line : shown) EXPECT_LE(metrics.horizontalAdvance(line), window->InfoPanel->width());
  EXPECT_TRUE(window->InfoPanel->toolTip().contains(f.Item->CompareNote.toHtmlEscaped() +
                                                    "<br>Final address: https://elsewhere.example/"));
  // Wider, the window shows more of it.
  const int before = int(window->InfoPanel->text().size());
  // The text is cut anew when the window is resized, so 300 more pixels have to show more
  // characters.
  window->resize(window->width() + 300, window->height());
  QCoreApplication::processEvents();
  EXPECT_GT(window->InfoPanel->text().size(), before);
}

TEST(ReceivedDataForm, ATitleWithMarkupIsShownAsText) {
  TWindowFixture f;
  f.Store(Page);
  // The title holds quotes, a tag, an entity and an image. With its default format a QLabel
  // guesses whether text is markup and could render this one, so the labels must be set to plain
  // text.
  f.Item->Title = "Page \"q\" <b> &amp; <img src=x> 's'";
  TReceivedDataForm* window = f.Open();
  EXPECT_EQ(window->TitleLabel->textFormat(), Qt::PlainText);
  EXPECT_EQ(window->TitleLabel->text(), f.Item->Title);
  EXPECT_EQ(window->windowTitle(), f.Item->Title);
  EXPECT_EQ(window->InfoPanel->textFormat(), Qt::PlainText);
  EXPECT_EQ(window->PathLabel->textFormat(), Qt::PlainText);
}

}  // namespace
