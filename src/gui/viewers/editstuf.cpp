/*
 * Edits one outline item in a modal dialog. EditItem opens it, SetupItem copies the item's fields
 * into the controls, and OKBtnClick checks the rules and writes everything back; Cancel leaves the
 * stored fields alone. The item's EditWindowOpen flag marks it as being edited: SetupItem sets it,
 * and done clears it however the dialog ends. Owner has to be set before OK is pressed for the
 * outline and the retrieval timing to follow the change.
 */
#include "viewers/editstuf.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/messages.h"
#include "cache/cacheindex.h"
#include "cache/history.h"
#include "cache/keptcopies.h"
#include "model/kestitem.h"
#include "outline/outlineowner.h"
#include "viewers/historystrip.h"
#include "viewers/named.h"
#include "viewers/rulespage.h"
#include "viewers/settledvalue.h"

namespace {

constexpr int ShortStringMax = 255;
constexpr int RetrieveCountMin = 1;
constexpr int RetrieveCountMax = 500;
constexpr int HistoryStripHeight = 12;

}  // namespace

TMyEditDialog::TMyEditDialog(QWidget* Parent) : QDialog(Parent) {
  setObjectName("MyEditDialog");
  setWindowTitle("Edit Outline Item");
  auto* layout = new QVBoxLayout(this);
  TabbedNotebook1 = Named(new QTabWidget(this), "TabbedNotebook1");
  TabbedNotebook1->addTab(CreateGeneralPage(), "General");
  TabbedNotebook1->addTab(CreateRetrievePage(), "Retrieve");
  TabbedNotebook1->addTab(CreateChangesPage(), "Changes");
  RulesPage = new TRulesPage();
  TabbedNotebook1->addTab(RulesPage, "Rules");
  layout->addWidget(TabbedNotebook1);

  auto* bottom = new QHBoxLayout();
  bottom->addStretch();
  OKBtn = Named(new QPushButton("&OK", this), "OKBtn");
  OKBtn->setDefault(true);
  CancelBtn = Named(new QPushButton("&Cancel", this), "CancelBtn");
  bottom->addWidget(OKBtn);
  bottom->addWidget(CancelBtn);
  layout->addLayout(bottom);
  connect(OKBtn, &QPushButton::clicked, this, &TMyEditDialog::OKBtnClick);
  connect(CancelBtn, &QPushButton::clicked, this, &TMyEditDialog::CancelBtnClick);
}

QWidget* TMyEditDialog::CreateGeneralPage() {
  auto* page = new QWidget();
  auto* form = new QFormLayout(page);
  TitleEdit = Named(new QLineEdit(page), "TitleEdit");
  TitleEdit->setMaxLength(ShortStringMax);
  PathEdit = Named(new QLineEdit(page), "PathEdit");
  PathEdit->setMaxLength(ShortStringMax);
  // This row is later found through the strip's parent and its layout, so the strip must stay a
  // direct child of the page that holds the form.
  HistoryStrip = Named(new THistoryStrip(HistoryStripHeight, page), "HistoryStrip");
  form->addRow("Title:", TitleEdit);
  form->addRow("Path:", PathEdit);
  form->addRow("Changes:", HistoryStrip);
  return page;
}

QWidget* TMyEditDialog::CreateRetrievePage() {
  auto* page = new QWidget();
  auto* layout = new QVBoxLayout(page);

  AccessGroup = Named(new QGroupBox("Access", page), "AccessGroup");
  auto* access = new QFormLayout(AccessGroup);
  AccessName = Named(new QLineEdit(AccessGroup), "AccessName");
  Accesspassword = Named(new QLineEdit(AccessGroup), "Accesspassword");
  Accesspassword->setFont(QFont("Courier New"));
  Accesspassword->setEchoMode(QLineEdit::Password);
  Accesspassword->setStyleSheet("lineedit-password-character: 42;");
  access->addRow("User Name:", AccessName);
  access->addRow("Password:", Accesspassword);
  layout->addWidget(AccessGroup);

  RetrieveGroup = Named(new QGroupBox("Automatic Retrieval", page), "RetrieveGroup");
  auto* retrieve = new QVBoxLayout(RetrieveGroup);
  radioDont = Named(new QRadioButton("Do &not automatically retrieve.", RetrieveGroup), "radioDont");
  radioEvery = Named(new QRadioButton("&Retrieve every", RetrieveGroup), "radioEvery");
  retrieveQuantSpin = Named(new QSpinBox(RetrieveGroup), "retrieveQuantSpin");
  retrieveQuantSpin->setRange(RetrieveCountMin, RetrieveCountMax);
  retrieveScaleCombo = Named(new QComboBox(RetrieveGroup), "retrieveScaleCombo");
  retrieveScaleCombo->addItems({"Seconds", "Minutes", "Hours", "Days"});
  radioParents = Named(
      new QRadioButton("Retrieve with &Parent folder settings (or global settings if item is at root level)",
                       RetrieveGroup),
      "radioParents");
  auto* every = new QHBoxLayout();
  every->addWidget(radioEvery);
  every->addWidget(retrieveQuantSpin);
  every->addWidget(retrieveScaleCombo);
  every->addStretch();
  retrieve->addWidget(radioDont);
  retrieve->addLayout(every);
  retrieve->addWidget(radioParents);
  layout->addWidget(RetrieveGroup);
  layout->addStretch();

  // The spin box's inner line edit takes clicks and focus of its own, so it is watched as well. It
  // is looked up by type and may not be found, hence the null test.
  for (QObject* watched : std::initializer_list<QObject*>{
           retrieveQuantSpin, retrieveQuantSpin->findChild<QLineEdit*>(), retrieveScaleCombo})
    if (watched) watched->installEventFilter(this);
  return page;
}

QWidget* TMyEditDialog::CreateChangesPage() {
  auto* page = new QWidget();
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(new QLabel("When looking for changes in a page:", page));
  IgnoreTimeCheck =
      Named(new QCheckBox("Ignore &time text (such as \"11:25:53 pm\").", page), "IgnoreTimeCheck");
  layout->addWidget(IgnoreTimeCheck);
  layout->addStretch();
  return page;
}

// Touching the count or the unit selects "Retrieve every". Going by focus and mouse instead of by
// value changes lets SetupItem fill both controls without disturbing the radio button it has just
// set.
bool TMyEditDialog::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::FocusIn || Event->type() == QEvent::MouseButtonPress) retrieveQuantSpinClick();
  return QDialog::eventFilter(Watched, Event);
}

// Returns false only for a null item, before the flag is set, so there is nothing to clear then.
// From here on the flag stays set until done runs, which is why a caller must go on to exec after
// true.
bool TMyEditDialog::SetupItem(TmyOutlineItem* AItem) {
  Item = AItem;
  if (!Item) {
    ReportMessage("ERROR - should not get nil object in creating edit window.");
    return false;
  }
  IgnoreTimeCheck->setChecked(Item->IgnoreTimeText == 1);
  Item->EditWindowOpen = true;
  Guarded("ERROR while creating edit window.", [&] {
    TitleEdit->setText(Item->Title);
    // Modes 0 and 2 look the same here, and OK stores 0 for both, so an item in mode 2 leaves the
    // dialog in mode 0 once OK is pressed.
    switch (Item->RetrieveMode) {
      case 0:
      case 2:
        radioDont->setChecked(true);
        break;
      case 1:
        radioEvery->setChecked(true);
        break;
      case 3:
        radioParents->setChecked(true);
        break;
      default:
        break;
    }
    // RetrieveScale counts from 1 and the combo from 0: a scale of 3 shows "Hours" at index 2, and
    // OK adds the 1 back. A scale of 0 gives index -1, no choice, and is stored as 0 again.
    retrieveScaleCombo->setCurrentIndex(Item->RetrieveScale - 1);
    retrieveQuantSpin->setValue(Item->RetrieveCount);
    if (Item->Access) {
      AccessName->setText(Item->Access->UserName);
      Accesspassword->setText(Item->Access->Password);
    }
    // Rules go with the cache id, which only page items keep.
    if (Cache && Item->CacheID != 0) RulesPage->Load(Cache->Rules.Get(Item->CacheID));
    TabbedNotebook1->setTabVisible(TabbedNotebook1->indexOf(RulesPage), !Item->IsFolder);
    // A folder's PathEdit stays empty and disabled. Its access group is hidden but has been filled
    // above, so OK writes the same name and password back.
    if (Item->IsFolder) {
      setWindowTitle("Edit Folder");
      PathEdit->setEnabled(false);
      PathEdit->setStyleSheet("background-color: silver;");
      AccessGroup->hide();
    } else {
      setWindowTitle("Edit Outline Item");
      PathEdit->setText(Item->Path);
      HistoryStrip->SetHistory(ReadHistory(Item->CacheID));
    }
    // The cast holds because CreateGeneralPage gave this page a QFormLayout. Hiding the row takes
    // its "Changes:" label along, which hiding the strip alone would not.
    static_cast<QFormLayout*>(HistoryStrip->parentWidget()->layout())
        ->setRowVisible(HistoryStrip, !Item->IsFolder);
    TitleEdit->selectAll();
    TitleEdit->setFocus();
  });
  return true;
}

void TMyEditDialog::retrieveQuantSpinClick() {
  radioEvery->setChecked(true);
}

void TMyEditDialog::OKBtnClick() {
  // A rule that does not parse keeps the dialog open on its page, and nothing of the edit is stored.
  const std::optional<TCompareRules> rules = Item->IsFolder ? TCompareRules() : RulesPage->Rules();
  if (!rules) {
    TabbedNotebook1->setCurrentWidget(RulesPage);
    return;
  }
  if (Cache && Item->CacheID != 0 && !Item->IsFolder) Cache->Rules.Set(Item->CacheID, *rules);
  // OK counts as a change even when no field differs.
  if (Owner) Owner->Document.SetModified(true);
  // SetPath changes Item->Path, so the old value is kept for the comparison near the end.
  const QString oldPath = Item->Path;
  Item->Title = TitleEdit->text();
  Item->SetAccess(AccessName->text(), Accesspassword->text());
  Item->RetrieveMode = radioDont->isChecked() ? 0 : radioEvery->isChecked() ? 1 : 3;
  Item->RetrieveScale = static_cast<quint8>(retrieveScaleCombo->currentIndex() + 1);
  // An empty or unreadable count is stored as 1, the lower bound. The upper bound of 500 fits
  // easily into a qint16.
  Item->RetrieveCount = static_cast<qint16>(SettledValue(retrieveQuantSpin));
  Item->IgnoreTimeText = IgnoreTimeCheck->isChecked() ? 1 : 0;
  if (Owner) {
    Owner->Retrieval.IntervalsChanged();
    // The outline keeps a text of its own for each line, so the new title is copied there too,
    // provided the item has a line above 0.
    if (const int line = Owner->Document.Outline1.IndexOf(Item); line > 0)
      Owner->Document.Outline1.SetText(line, TitleEdit->text());
    Owner->Status.RepaintOutline();
  }
  // Folders are left out because their PathEdit is empty and would wipe the path.
  if (!Item->IsFolder && PathEdit->text() != oldPath) {
    Item->SetPath(PathEdit->text());
    // The earlier copies are of another page now.
    DropKeptCopies(Item->CacheID);
  }
  accept();
}

void TMyEditDialog::CancelBtnClick() {
  reject();
}

// QDialog sends accept, reject and the window's close button through done, so clearing the flag
// here covers each way out.
void TMyEditDialog::done(int Result) {
  FormClose();
  QDialog::done(Result);
}

void TMyEditDialog::FormClose() {
  if (Item) Item->EditWindowOpen = false;
}

// Closed dialogs may still be among the top-level widgets, so only a visible one counts. Gives
// null when there is none.
TMyEditDialog* OpenEditDialog(const TmyOutlineItem* Item) {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<TMyEditDialog*>(top);
    if (dialog && dialog->Item == Item && dialog->isVisible()) return dialog;
  }
  return nullptr;
}

void EditItem(TmyOutlineItem* Item, TOutlineOwner* Owner, QWidget* Parent) {
  Guarded("Error while trying to create edit window for an item. Code W277", [&] {
    // A second request for an item being edited brings its dialog to the front, or does nothing if
    // no visible one is found. Two dialogs on one item would overwrite each other's fields. A null
    // item passes on to SetupItem, which reports it.
    if (Item && Item->EditWindowOpen) {
      if (TMyEditDialog* open = OpenEditDialog(Item)) {
        open->raise();
        open->activateWindow();
      }
      return;
    }
    // The dialog lives on the stack: exec returns only after done has cleared the flag, so the
    // item is free again before the dialog is destroyed.
    TMyEditDialog dialog(Parent);
    dialog.Owner = Owner;
    if (!dialog.SetupItem(Item)) return;
    dialog.exec();
  });
}
