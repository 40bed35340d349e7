/*
 * Tests the item edit dialog from loading an item to storing or dropping the edit. A fixture puts
 * one item in an outline, opens the dialog on it and clicks its buttons, and the tests then look
 * at the item, its line in the outline and the document's modified state. Comparison rules take
 * another path: they are kept in the cache index under the item's cache ID, so tests that store
 * rules draw an ID first. OK checks the rules before it writes, so one bad entry holds back the
 * whole edit.
 */
#include "viewers/editstuf.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "cache/cacheindex.h"
#include "cache/history.h"
#include "model/kestitem.h"
#include "testsupport.h"
#include "viewers/historystrip.h"
#include "viewers/rulespage.h"

namespace {

// An owner with one line carrying the item, and the dialog open on it.
struct TEditFixture {
  // The order of the members matters: the dialog is destroyed first, while the owner, its outline
  // and the test home still exist.
  TTestHome Home;
  TFakeOwner Owner;
  // Does not own the item, which belongs to the outline once the constructor has added it, so the
  // pointer is good as long as Owner is.
  TmyOutlineItem* Item;
  int Line;
  TMyEditDialog Dialog;

  explicit TEditFixture(bool Folder = false) {
    std::unique_ptr<TmyOutlineItem> item;
    if (Folder)
      item = std::make_unique<TmyFolderItem>(&Owner.Status);
    else
      item = std::make_unique<TmyKestrineItem>(&Owner.Status);
    // The plain pointer is taken before the unique_ptr is moved away. The call to Add below can
    // then still read the title through it.
    Item = item.get();
    Item->Title = "Old title";
    if (!Folder) Item->Path = "http://127.0.0.1/page.html";
    Line = Owner.Document.Outline1.Add(0, Item->Title, std::move(item));
    // The dialog needs its owner before OK is clicked, as the edit also reaches the owner's
    // outline and document.
    Dialog.Owner = &Owner;
  }
  // The fields are loaded before the dialog is shown. From here on the item is marked as being
  // edited, until the dialog is accepted or rejected.
  void Open() {
    Dialog.SetupItem(Item);
    Dialog.show();
    QApplication::setActiveWindow(&Dialog);
  }
  void Click(QWidget* Widget) { QTest::mouseClick(Widget, Qt::LeftButton); }
};

TEST(EditDialog, ANewPageItemOpensWithParentSettingsFiveMinutes) {
  TEditFixture f;
  f.Open();
  EXPECT_TRUE(f.Dialog.radioParents->isChecked());
  EXPECT_EQ(f.Dialog.retrieveScaleCombo->currentText(), "Minutes");
  EXPECT_EQ(f.Dialog.retrieveQuantSpin->value(), 5);
  EXPECT_EQ(f.Dialog.windowTitle(), "Edit Outline Item");
  EXPECT_EQ(f.Dialog.PathEdit->text(), "http://127.0.0.1/page.html");
  EXPECT_TRUE(f.Item->EditWindowOpen);
  // The title is selected on opening, so typing replaces it.
  EXPECT_EQ(f.Dialog.TitleEdit->selectedText(), "Old title");
}

TEST(EditDialog, RetrieveModesLoadAndSaveAsTheRadioButtonsSay) {
  // Mode 2 shows the same button as mode 0 and is saved as 0, so an OK without edits can still
  // change the stored number. The other modes come back as they were.
  const struct {
    quint8 Mode;
    const char* Checked;
    quint8 Saved;
  } cases[] = {{0, "radioDont", 0}, {2, "radioDont", 0}, {1, "radioEvery", 1}, {3, "radioParents", 3}};
  for (const auto& c : cases) {
    TEditFixture f;
    f.Item->RetrieveMode = c.Mode;
    f.Open();
    EXPECT_TRUE(f.Dialog.findChild<QRadioButton*>(c.Checked)->isChecked()) << int(c.Mode);
    f.Click(f.Dialog.OKBtn);
    EXPECT_EQ(f.Item->RetrieveMode, c.Saved) << int(c.Mode);
    EXPECT_FALSE(f.Item->EditWindowOpen);
  }
}

TEST(EditDialog, ChoosingTheCountOrItsUnitMeansRetrieveEvery) {
  for (const char* name : {"retrieveScaleCombo", "retrieveQuantSpin"}) {
    TEditFixture f;
    f.Item->RetrieveMode = 0;
    f.Open();
    // The controls are on the second page, which has to be in front for them to take a click.
    f.Dialog.TabbedNotebook1->setCurrentIndex(1);
    auto* target = f.Dialog.findChild<QWidget*>(name);
    // The point near the left edge at half height is in the text part, away from the arrows at the
    // right, so the click alone must choose "every" without changing a value.
    QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(5, target->height() / 2));
    EXPECT_TRUE(f.Dialog.radioEvery->isChecked()) << name;
    QTest::keyClick(target, Qt::Key_Escape);
  }
}

TEST(EditDialog, OkWritesEveryFieldBackAndRenamesTheLine) {
  TEditFixture f;
  f.Open();
  f.Dialog.TitleEdit->setText("New title");
  f.Dialog.AccessName->setText("alice");
  f.Dialog.Accesspassword->setText("secret");
  f.Dialog.radioEvery->setChecked(true);
  // The list position is not the stored number: position 2 is saved as RetrieveScale 3.
  f.Dialog.retrieveScaleCombo->setCurrentIndex(2);
  f.Dialog.retrieveQuantSpin->setValue(90);
  f.Dialog.IgnoreTimeCheck->setChecked(true);
  f.Click(f.Dialog.OKBtn);
  EXPECT_EQ(f.Dialog.result(), QDialog::Accepted);
  EXPECT_EQ(f.Item->Title, "New title");
  EXPECT_EQ(f.Owner.Document.Outline1.Text(f.Line), "New title");
  // Access is a pointer that is null without credentials, so it is asserted before it is read.
  ASSERT_TRUE(f.Item->Access);
  EXPECT_EQ(f.Item->Access->UserName, "alice");
  EXPECT_EQ(f.Item->Access->Password, "secret");
  EXPECT_EQ(f.Item->RetrieveMode, 1);
  EXPECT_EQ(f.Item->RetrieveScale, 3);
  EXPECT_EQ(f.Item->RetrieveCount, 90);
  EXPECT_EQ(f.Item->IgnoreTimeText, 1);
  EXPECT_TRUE(f.Owner.Document.Modified());
}

TEST(EditDialog, APasswordWithoutUserNameKeepsNoCredentials) {
  TEditFixture f;
  f.Item->SetAccess("bob", "old");
  f.Open();
  EXPECT_EQ(f.Dialog.AccessName->text(), "bob");
  EXPECT_EQ(f.Dialog.Accesspassword->echoMode(), QLineEdit::Password);
  // The password field still holds "old" here. An empty user name is enough to drop the whole
  // pair.
  f.Dialog.AccessName->clear();
  f.Click(f.Dialog.OKBtn);
  EXPECT_FALSE(f.Item->Access);
}

TEST(EditDialog, OnlyAChangedPathForgetsTheStoredCopy) {
  const struct {
    const char* NewPath;
    // The second path differs in case alone and still counts as another page, since paths on a
    // server may be case sensitive.
    bool CopyKept;
  } cases[] = {{"http://127.0.0.1/page.html", true}, {"http://127.0.0.1/PAGE.html", false}};
  for (const auto& c : cases) {
    TEditFixture f;
    // The history is filed under the cache ID, so the item needs one before a line is appended.
    DrawCacheID(f.Item);
    f.Item->Data = "HTTP/1.0 200 OK\r\n\r\nhello";
    f.Item->LastRetrieved = 45000.0;
    AppendHistory(f.Item->CacheID, 45000.0, 20);
    f.Open();
    f.Dialog.PathEdit->setText(c.NewPath);
    f.Click(f.Dialog.OKBtn);
    EXPECT_EQ(f.Item->Path, c.NewPath);
    EXPECT_EQ(!f.Item->Data.isEmpty(), c.CopyKept) << c.NewPath;
    EXPECT_EQ(f.Item->LastRetrieved == Never, !c.CopyKept) << c.NewPath;
    // Its record of changes goes with its earlier copies.
    EXPECT_EQ(ReadHistory(f.Item->CacheID).size(), c.CopyKept ? 1u : 0u) << c.NewPath;
  }
}

TEST(EditDialog, TheFirstPageShowsWhenThePageChangedInTheLast90Days) {
  {
    TEditFixture page;
    DrawCacheID(page.Item);
    page.Home.Clock().NowValue = 45000.5;
    // At 45000.5 the first of these is 100.5 days old and falls outside the 90 days, which leaves
    // three.
    for (const TDateTime changed : {44900.0, 44950.25, 44999.0, 45000.25})
      AppendHistory(page.Item->CacheID, changed, 10);
    page.Open();
    ASSERT_EQ(page.Dialog.TabbedNotebook1->currentIndex(), 0);
    EXPECT_TRUE(page.Dialog.HistoryStrip->isVisible());
    EXPECT_LE(page.Dialog.HistoryStrip->height(), 40) << "small";
    int marks = 0;
    // One mark can stand for several changes close together, so the counts are added up instead of
    // counting marks.
    for (const TStripMark& mark : page.Dialog.HistoryStrip->Strip().Marks) marks += mark.Count;
    EXPECT_EQ(marks, 3) << "the change of 100 days ago is off the strip";
  }
  TEditFixture folder(true);
  folder.Open();
  EXPECT_FALSE(folder.Dialog.HistoryStrip->isVisible());
}

TEST(EditDialog, AFolderHasNoPathAndNoAccess) {
  TEditFixture f(true);
  f.Open();
  EXPECT_EQ(f.Dialog.windowTitle(), "Edit Folder");
  EXPECT_FALSE(f.Dialog.PathEdit->isEnabled());
  EXPECT_TRUE(f.Dialog.PathEdit->text().isEmpty());
  EXPECT_FALSE(f.Dialog.findChild<QGroupBox*>("AccessGroup")->isVisible());
  // The keys are typed over the selected old title. Without that selection the result would not be
  // "Folder A" alone.
  QTest::keyClicks(f.Dialog.TitleEdit, "Folder A");
  f.Click(f.Dialog.OKBtn);
  EXPECT_EQ(f.Item->Title, "Folder A");
  EXPECT_EQ(f.Owner.Document.Outline1.Text(f.Line), "Folder A");
  EXPECT_TRUE(f.Item->Path.isEmpty());
}

TEST(EditDialog, CancelLeavesTheItemAndTheDocumentAlone) {
  TEditFixture f;
  f.Open();
  f.Dialog.TitleEdit->setText("Changed");
  f.Dialog.PathEdit->setText("http://elsewhere/");
  f.Dialog.AccessName->setText("carol");
  f.Dialog.radioDont->setChecked(true);
  f.Dialog.IgnoreTimeCheck->setChecked(true);
  f.Click(f.Dialog.CancelBtn);
  EXPECT_EQ(f.Dialog.result(), QDialog::Rejected);
  EXPECT_EQ(f.Item->Title, "Old title");
  EXPECT_EQ(f.Item->Path, "http://127.0.0.1/page.html");
  EXPECT_FALSE(f.Item->Access);
  // Mode 3 is what a new item starts with, so this shows that the radio button chosen above was
  // not written back.
  EXPECT_EQ(f.Item->RetrieveMode, 3);
  EXPECT_EQ(f.Item->IgnoreTimeText, 0);
  EXPECT_FALSE(f.Owner.Document.Modified());
  EXPECT_FALSE(f.Item->EditWindowOpen);
}

TEST(EditDialog, EditItemRunsTheModalDialogAndOpensOnlyOnePerItem) {
  TEditFixture f;
  // Starts as true so that the test fails if the timer's function does not get as far as setting
  // it.
  bool secondOpened = true;
  // EditItem blocks in its modal loop, so the rest of the test is queued beforehand and runs
  // inside that loop. It has to click OK, or the outer call would not return.
  QTimer::singleShot(0, [&] {
    auto* open = OpenEditDialog(f.Item);
    ASSERT_NE(open, nullptr);
    const int before = QApplication::topLevelWidgets().size();
    // A second call for the same item must return at once. The number of top level widgets before
    // and after shows whether it made a window.
    EditItem(f.Item, &f.Owner, nullptr);
    secondOpened = QApplication::topLevelWidgets().size() != before;
    open->TitleEdit->setText("From the modal dialog");
    QTest::mouseClick(open->OKBtn, Qt::LeftButton);
  });
  EditItem(f.Item, &f.Owner, nullptr);
  EXPECT_FALSE(secondOpened);
  EXPECT_EQ(f.Item->Title, "From the modal dialog");
  // A closed dialog is no longer found for its item, so the item can be edited again.
  EXPECT_EQ(OpenEditDialog(f.Item), nullptr);
}

TEST(EditDialog, NoItemIsReported) {
  TTestHome home;
  TMyEditDialog dialog;
  // Without an item SetupItem returns false and leaves one message, and the dialog is not shown.
  EXPECT_FALSE(dialog.SetupItem(nullptr));
  ASSERT_EQ(home.Dialogs().Texts().size(), 1);
  EXPECT_TRUE(
      home.Dialogs().Texts().first().endsWith("ERROR - should not get nil object in creating edit window."));
}

}  // namespace

TEST(EditDialog, TheRulesPageStoresTheItemsRulesByCacheID) {
  TEditFixture f;
  DrawCacheID(f.Item);
  // A field written by a newer version, which this dialog does not show, survives the edit.
  TCompareRules newer;
  newer.Unknown = {"z=1"};
  Cache->Rules.Set(f.Item->CacheID, newer);
  f.Open();
  TRulesPage* page = f.Dialog.RulesPage;
  page->CompareModeCombo->setCurrentIndex(2);
  // Position 2 is stored as IgnoreDates 1, so the list positions and the stored values differ.
  page->IgnoreDatesCombo->setCurrentIndex(2);
  // Lines become entries: the blank one is dropped and outer spaces are cut, so these three lines
  // give two entries.
  page->WatchOnlyEdit->setPlainText("#main p\n\n  //article  ");
  page->IgnoreTextEdit->setPlainText("\\d+ visitors");
  page->CountOnlyWhenEdit->setPlainText("/only \\d+ left/");
  page->NumberConditionsEdit->setPlainText("price: .price below 50\n#stock changes");
  page->JsonPathEdit->setPlainText(" $.items[*].price \n$..name");
  EXPECT_EQ(page->RenderCombo->currentText(), "As the global setting");
  page->RenderCombo->setCurrentText("Off");
  page->WaitForEdit->setText("  #price .amount ");
  f.Click(f.Dialog.OKBtn);
  EXPECT_FALSE(f.Dialog.isVisible());
  TCompareRules expected;
  expected.CompareMode = CompareText;
  expected.IgnoreDates = 1;
  expected.WatchOnly = {"#main p", "//article"};
  expected.IgnoreText = {"\\d+ visitors"};
  expected.CountOnlyWhen = {"/only \\d+ left/"};
  expected.NumberConditions = {"price: .price below 50", "#stock changes"};
  expected.JsonPaths = {"$.items[*].price", "$..name"};
  expected.Render = 0;
  expected.WaitFor = "#price .amount";
  expected.Unknown = {"z=1"};
  EXPECT_EQ(Cache->Rules.Get(f.Item->CacheID), expected);

  // A second dialog reads the rules back from the cache index, which shows that loading undoes
  // what storing did. It has no owner and is rejected, so it writes nothing.
  TMyEditDialog again;
  again.SetupItem(f.Item);
  EXPECT_EQ(again.RulesPage->Rules(), expected);
  EXPECT_EQ(again.RulesPage->RenderCombo->currentText(), "Off");
  again.reject();
  EXPECT_TRUE(f.Home.Dialogs().Shown.empty());
}

TEST(EditDialog, ARuleThatDoesNotParseIsRefusedAndNothingIsStored) {
  const struct {
    // A pointer to member lets one loop put its bad entry into a different field of the page in
    // each case.
    QPlainTextEdit* TRulesPage::*Edit;
    const char* Entry;
    const char* Named;
  } cases[] = {
      {&TRulesPage::WatchOnlyEdit, "div[", "\"Watch only\" entry \"div[\""},
      {&TRulesPage::IgnoreEdit, "/html/[", "\"Ignore\" entry \"/html/[\""},
      {&TRulesPage::IgnoreTextEdit, "(unclosed", "\"Ignore text\" entry \"(unclosed\""},
      {&TRulesPage::CountOnlyWhenEdit, "/[z-a]/", "\"Count only when\" entry \"/[z-a]/\""},
      {&TRulesPage::JsonPathEdit, "$.items[",
       "\"Watch the JSON at\" entry \"$.items[\" cannot be used: \"[\""},
      {&TRulesPage::NumberConditionsEdit, ".price below fifty",
       "\"Count only when a number\" entry \".price below fifty\" cannot be used: \"fifty\" is no number"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Entry);
    TEditFixture f;
    DrawCacheID(f.Item);
    f.Open();
    // A good edit on another page goes along with the bad rule, to show that the refusal holds
    // back the title as well.
    f.Dialog.TitleEdit->setText("New title");
    (f.Dialog.RulesPage->*c.Edit)->setPlainText(c.Entry);
    f.Click(f.Dialog.OKBtn);
    EXPECT_TRUE(f.Dialog.isVisible());
    // The dialog stays open and brings the rules page to the front, where the entry in question
    // is.
    EXPECT_EQ(f.Dialog.TabbedNotebook1->currentWidget(), f.Dialog.RulesPage);
    EXPECT_EQ(f.Item->Title, "Old title");
    EXPECT_TRUE(Cache->Rules.Get(f.Item->CacheID).IsDefault());
    ASSERT_EQ(f.Home.Dialogs().Shown.size(), 1u);
    EXPECT_TRUE(f.Home.Dialogs().Shown[0].Text.contains(c.Named))
        << f.Home.Dialogs().Shown[0].Text.toStdString();
    f.Dialog.reject();
  }
}

TEST(EditDialog, AFolderHasNoRulesPage) {
  TEditFixture f(true);
  f.Open();
  // The page still exists for a folder, with its tab hidden, so indexOf finds it.
  EXPECT_FALSE(f.Dialog.TabbedNotebook1->isTabVisible(f.Dialog.TabbedNotebook1->indexOf(f.Dialog.RulesPage)));
}
