#pragma once
// The user's work on the outline: the status line of the selection, keys and the double-click action,
// creating, moving, deleting and dragging lines, the unread pages and loading into the browser. Every
// command acts on the selected line (or the popup's); what only the window can do (an edit dialog, a
// data window, the browser, a retrieval started at once) it asks for through a signal.
#include <QObject>
#include <QPoint>

class TAutoRetrieval;
class TOutlineDocument;
class TOutlineRows;
class TOutlineStatus;
class TOutlineTree;
class TOutlineView;
class TmyOutlineItem;

class TOutlineCommands : public QObject {
  Q_OBJECT
 public:
  TOutlineCommands(TOutlineDocument& ADocument, TOutlineStatus& AStatus, const TAutoRetrieval& ARetrieval);

  qint32 PopupItemIndex = 0;            // the line under the last right click; 0 when none
  qint32 DropLinePos = -1;              // y of the drop line in the outline; -1 when none is drawn
  TOutlineView* OutlineView = nullptr;  // set by the control that shows the outline

  // The status line for the selected line.
  void DescribeSelection();
  // Time has passed or a retrieval has ended: the status line of the selected item follows whether it
  // is long overdue.
  void OverdueMayHaveChanged();
  // What the double-click setting asks for the selected page item.
  void OpenSelected();
  // Left, Right and Enter are always consumed (true); every other key is left to the outline.
  bool HandleKey(int Key);
  // The line under a right click (0 when none) becomes the popup's line, and the selection.
  void PopupAt(int Index);

  // Dragging a line over the rows of the control that reports the point, and dropping it.
  void DragOver(const TOutlineRows& Rows, QPoint Point);
  void Drop(const TOutlineRows& Rows, QPoint Point);
  // The drag has ended, dropped or not: the drop line goes.
  void EndDrag();
  int BottomDragPosition(const TOutlineRows& Rows, QPoint Point);
  int BottomDropPosition(const TOutlineRows& Rows, QPoint Point);
  int UpdateLastDragPosition(const TOutlineRows& Rows, QPoint Point, bool UpperHalf);

  void NewFolder();
  void NewPage();
  // Puts the new line NewIndex, which holds Item, right after the formerly selected line in tree order.
  void PlaceNewItem(int Selected, int NewIndex, TmyOutlineItem* Item);
  // A page grabbed from the browser becomes a new item right after the selected line.
  void AddGrabbedItem(const QString& Title, const QString& Path);
  void MoveOut();
  void MoveIn();
  void MoveUp();
  void MoveDown();
  void DeleteSelected();
  // Frees the items of the folder line and its whole subtree; the lines stay.
  void DeleteFolderItems(int Index);
  // -1 when there is none.
  int FindPrevSameLevel(int Index) const;
  int FindPrevVisible(int Index) const;
  int FindNextVisible(int Index) const;
  void EditSelectedItem();
  void ShowSelectedItem();

  // Selects the next unread page item after the selection, opening the folders above it.
  void SelectNextUnread();
  // Marks read every page item under the selected folder, or in the whole outline when the selection is
  // no folder, and rewrites their index lines.
  void MarkAllRead();

  // The selected line into the browser; a folder goes too, with its empty path.
  void SendSelectedToBrowser();
  void SendPopupItemToBrowser();
  // The selected page's address for the log-in window; empty for a folder or no selection.
  QString SelectedPageAddress() const;

 signals:
  void EditRequested(TmyOutlineItem* Item);
  void ShowRequested(TmyOutlineItem* Item);
  void SendToBrowserRequested(TmyOutlineItem* Item);
  // The item cannot go while its edit dialog is open: the dialog comes to the front.
  void EditDialogRaiseRequested(TmyOutlineItem* Item);
  // A retrieval started at once, not through the scheduler's queue, as one the user asked for on this
  // item: its failures may show in a box.
  void RetrieveNowRequested(TmyOutlineItem* Item);

 private:
  // Enter does what a double click on the selected line does.
  void ActivateSelected();

  TOutlineDocument& Document;
  TOutlineTree& Outline1;
  TOutlineStatus& Status;
  const TAutoRetrieval& Retrieval;
};
