// The main menu, the outline's popup menu and the rule that enables the popup's entries.
#include <QMenuBar>

#include "mainwindow/mainform.h"
#include "retrieval/schedulr.h"
#include "viewers/prefs.h"

namespace {

// Adds one action at the end of Menu, so the order of the calls is the order on screen. Menu is
// also the context of the connection, which therefore ends with the menu.
template <typename TSlot>
QAction* Entry(QMenu* Menu, const QString& Text, const char* Name, const QKeySequence& Shortcut,
               TSlot&& Slot) {
  QAction* action = Menu->addAction(Text);
  action->setObjectName(QLatin1String(Name));
  // An empty sequence, passed as {} by many callers, leaves the action without a shortcut.
  action->setShortcut(Shortcut);
  QObject::connect(action, &QAction::triggered, Menu, std::forward<TSlot>(Slot));
  return action;
}

// Joins the shortcuts in the platform's own notation, in the order they were set; an action
// without shortcuts gives an empty string.
QString ShortcutsText(const QAction* Action) {
  QStringList texts;
  for (const QKeySequence& shortcut : Action->shortcuts())
    texts << shortcut.toString(QKeySequence::NativeText);
  return texts.join(QStringLiteral(", "));
}

QMenu* TopMenu(QMenuBar* Bar, const QString& Text, const char* Name) {
  QMenu* menu = Bar->addMenu(Text);
  menu->setObjectName(QLatin1String(Name));
  return menu;
}

}  // namespace

// Fills the menu bar and keeps the actions in members, so that other methods can check or enable
// them later. Several entries call the same handlers as the tool buttons, so a change to such a
// handler affects both.
void TForm1::CreateMenus() {
  QMenuBar* bar = menuBar();
  File1 = TopMenu(bar, "&File", "File1");
  New1 = Entry(File1, "&New", "New1", QKeySequence("Ctrl+N"), [this] { New1Click(); });
  Open1 = Entry(File1, "&Open...", "Open1", QKeySequence("Ctrl+O"), [this] { Open1Click(); });
  Save1 = Entry(File1, "&Save", "Save1", QKeySequence("Ctrl+S"), [this] { Save1Click(); });
  SaveAs1 = Entry(File1, "Sa&ve as...", "SaveAs1", {}, [this] { SaveAs1Click(); });
  File1->addSeparator();
  Import1 = Entry(File1, "&Import...", "Import1", {}, [this] { Import1Click(); });
  Export1 = Entry(File1, "&Export...", "Export1", {}, [this] { Export1Click(); });
  File1->addSeparator();
  // Goes through close(), so the window's close event still runs and can refuse.
  Exit1 = Entry(File1, "E&xit", "Exit1", QKeySequence("Ctrl+X"), [this] { close(); });
  // Ctrl+Q too, as everywhere else on the desktop; the menu names both, as it can show only one itself.
  Exit1->setShortcuts({QKeySequence("Ctrl+X"), QKeySequence("Ctrl+Q")});
  // A menu shows the text after a tab in its shortcut column. This has to follow setShortcuts,
  // since ShortcutsText reads the list set there; the result is "E&xit", a tab and "Ctrl+X,
  // Ctrl+Q" where the platform writes them so.
  Exit1->setText(Exit1->text() + QLatin1Char('\t') + ShortcutsText(Exit1));

  Edit1 = TopMenu(bar, "&Edit", "Edit1");
  // Ctrl+D is given again below because setShortcuts replaces the list instead of adding to it.
  MnuDelete = Entry(Edit1, "&Delete", "MnuDelete", QKeySequence("Ctrl+D"), [this] { MnuDeleteClick(); });
  // The Delete key deletes too, wherever the focus is in the window.
  MnuDelete->setShortcuts({QKeySequence("Ctrl+D"), QKeySequence(Qt::Key_Delete)});
  EditThisItem1 = Entry(Edit1, "&Edit this Item", "EditThisItem1", QKeySequence(Qt::Key_F2),
                        [this] { Owner.Commands.EditSelectedItem(); });
  Edit1->addSeparator();
  CreateNewFolder1 = Entry(Edit1, "Create New &Folder", "CreateNewFolder1", QKeySequence("Ctrl+F"),
                           [this] { NewFolderBtnClick(); });
  CreateNewItem1 = Entry(Edit1, "Create New &Item", "CreateNewItem1", QKeySequence("Ctrl+I"),
                         [this] { NewItemBtnClick(); });
  Edit1->addSeparator();
  NextUnreadItem1 = Entry(Edit1, "&Next Unread Item", "NextUnreadItem1", QKeySequence("Ctrl+U"),
                          [this] { NextUnreadItemClick(); });
  MarkAllRead1 = Entry(Edit1, "&Mark All Read", "MarkAllRead1", {}, [this] { MarkAllReadClick(); });

  Options1 = TopMenu(bar, "&Options", "Options1");
  MnuOutlineTools =
      Entry(Options1, "&Outline Tools", "MnuOutlineTools", {}, [this] { OutlineTools1Click(); });
  // Qt flips the mark of a checkable action before it emits triggered. With retrieval on, a click
  // clears the mark, setChecked puts it back, and only then does the handler run. setChecked does
  // not emit triggered, so this does not call itself again.
  MnuAutoRetrieval = Entry(Options1, "&Automatic Retrieval", "MnuAutoRetrieval", {}, [this] {
    // The check mark mirrors the retrieval's state; the command decides what it becomes.
    MnuAutoRetrieval->setChecked(Owner.Retrieval.AutoRetrieval());
    MnuAutoRetrievalClick();
  });
  MnuStayOnTop = Entry(Options1, "Stay On &Top", "MnuStayOnTop", {}, [this] { StayOnTop1Click(); });
  // Entry makes plain actions, so these are made checkable afterwards. They start unchecked;
  // nothing here reads the current settings.
  for (QAction* checked : {MnuOutlineTools, MnuAutoRetrieval, MnuStayOnTop}) checked->setCheckable(true);
  Options1->addSeparator();
  LogInForRendering1 = Entry(Options1, "&Log in for rendering...", "LogInForRendering1", {},
                             [this] { LogInForRendering1Click(); });
  ForgetLogIns1 = Entry(Options1, "&Forget the log-ins for rendering", "ForgetLogIns1", {},
                        [this] { ForgetLogIns1Click(); });
  Options1->addSeparator();
  Preferences1 = Entry(Options1, "&Preferences...", "Preferences1", QKeySequence("Ctrl+R"),
                       [this] { ShowPreferences(this); });

  Help1 = TopMenu(bar, "&Help", "Help1");
  About1 = Entry(Help1, "&About...", "About1", {}, [this] { About1Click(); });
  ShowChangeHistory1 = Entry(Help1, "Show Change &History...", "ShowChangeHistory1", {},
                             [this] { ShowChangeHistory1Click(); });
}

// Creates the entries once; OutlinePopupMenuPopup adjusts them before each showing. Several share
// a handler or command with the menu bar, such as EditSelectedItem, so both routes behave alike.
void TForm1::CreatePopupMenu() {
  OutlinePopupMenu = new QMenu(this);
  OutlinePopupMenu->setObjectName("OutlinePopupMenu");
  QMenu* menu = OutlinePopupMenu;
  PopupRetrieve1 = Entry(menu, "Retrieve", "PopupRetrieve1", {}, [this] { PopupRetrieve1Click(); });
  PopupSendToBrowser1 =
      Entry(menu, "Load into Browser", "PopupSendToBrowser1", {}, [this] { PopupSendToBrowser1Click(); });
  PopupStopRetrieving1 =
      Entry(menu, "Stop Retrieving", "PopupStopRetrieving1", {}, [this] { PopupStopRetrieving1Click(); });
  PopupEditThisItem1 =
      Entry(menu, "Edit this Item", "PopupEditThisItem1", {}, [this] { Owner.Commands.EditSelectedItem(); });
  PopupShowThisItem1 =
      Entry(menu, "Show this Item", "PopupShowThisItem1", {}, [this] { Owner.Commands.ShowSelectedItem(); });
  menu->addSeparator();
  RetrieveUntilChanged1 = Entry(menu, "Retrieve Until Changed", "RetrieveUntilChanged1", {},
                                [this] { RetrieveUntilChanged1Click(); });
  menu->addSeparator();
  // The menu bar's entry holds the shortcut; one shortcut on two actions would be ambiguous.
  PopupNextUnreadItem1 =
      Entry(menu, "Next Unread Item", "PopupNextUnreadItem1", {}, [this] { NextUnreadItemClick(); });
  PopupMarkAllRead1 = Entry(menu, "Mark All Read", "PopupMarkAllRead1", {}, [this] { MarkAllReadClick(); });
}

// Decides from the line in Commands.PopupItemIndex which entries can be used. An idle item with a
// path can be retrieved but not stopped, and an item being retrieved can be stopped but not
// retrieved again.
void TForm1::OutlinePopupMenuPopup() {
  // Actions keep their state from one showing to the next, so these three are switched off first
  // and the cases below only switch on what applies.
  for (QAction* action : {PopupRetrieve1, RetrieveUntilChanged1, PopupStopRetrieving1})
    action->setEnabled(false);
  const int line = Owner.Commands.PopupItemIndex;
  const TOutlineTree& outline = Owner.Document.Outline1;
  // Lines count from 1, so with five items 1 to 5 pass while 0 and 6 leave here with the three
  // entries still off.
  if (line <= 0 || line > outline.ItemCount()) return;
  const TmyOutlineItem* item = outline.Data(line);
  if (!item) return;
  if (item->IsFolder) {
    // Retrieving a folder needs something inside it, so an empty folder leaves the entry off.
    PopupRetrieve1->setEnabled(outline.HasChildren(line));
  } else {
    const TmyScheduler* scheduler = Owner.Retrieval.Scheduler.get();
    // Offered unless the scheduler already has this item as until-changed. Without a scheduler no
    // item can be, so the entry is enabled.
    RetrieveUntilChanged1->setEnabled(!scheduler || !scheduler->IsUntilChanged(item));
    // Retrieve and Stop exclude each other; an idle item without a path gets neither.
    if (item->Retrieving)
      PopupStopRetrieving1->setEnabled(true);
    else
      PopupRetrieve1->setEnabled(!item->Path.isEmpty());
  }
  PopupSendToBrowser1->setEnabled(!item->IsFolder);
}
