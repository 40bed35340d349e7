#pragma once
// The owner of the outline and its items: it implements the item's owner over the tree and keeps the
// state of the status services (the retrieval status caption, the status line and the item it
// describes, the retrieval level, the eyes), the scheduler, the per-line pass of automatic retrieval and
// the outline editing commands. The main window shows that state through the view hooks, and tests
// derive a small fake that records them.
#include <QPoint>
#include <QString>
#include <memory>

#include "model/itemowner.h"
#include "outline/duetimes.h"
#include "outline/outlinetree.h"
#include "outline/retrievalnotices.h"
#include "retrieval/schedulr.h"

class TOutlineRows;
class TOutlineView;

class TOutlineOwner : public TItemOwner {
 public:
  TOutlineOwner() = default;
  ~TOutlineOwner() override;

  TOutlineTree Outline1;
  TmyOutlineItem* StatusItem = nullptr;  // the page item the status line describes

  // The retrieval status caption at the top, set as it stands.
  void SetCaption(const QString& Text) override;
  const QString& Caption() const { return CaptionText; }
  // The caption as the window shows it: while retrieve all runs, with how far it has got.
  QString CaptionShown() const;
  // The status line at the bottom; RepaintStatusPanel shows it at once during long operations.
  void SetStatusText(const QString& Text) override;
  const QString& StatusText() const { return StatusLine; }
  void RepaintStatusPanel() { StatusPanelRepaintNow(); }

  TmyOutlineItem* GetStatusItem() const override { return StatusItem; }

  void PushFormRetrievalLevel() override;
  void PopFormRetrievalLevel() override;
  qint32 GetFormRetrievalLevel() const override { return FormRetrievalLevel; }

  // The eyes: -1 the sleepy face, 0..4 the eyes pictures.
  void SetRotateImage(int Frame);
  void RotateImage() override;
  int RotateFrame() const { return FRotateFrame; }

  // The check mark of "&Automatic Retrieval".
  bool AutoRetrieval() const { return FAutoRetrieval; }
  void SetAutoRetrieval(bool On);

  bool Modified() const { return FModified; }
  void SetModified(bool Flag);

  // Retrieval (the commands and the per-line pass live in retrieval/autoretrieval.cpp)
  std::unique_ptr<TmyScheduler> Scheduler;
  TmyScheduler* GetScheduler() const override { return Scheduler.get(); }
  // The scheduler starts its idle handler at once.
  void CreateScheduler();
  // Stops every retrieval in the outline first, so no item keeps a socket of the pool.
  void DestroyScheduler();
  int IdleScanPos = 0;         // the outline line the per-line pass examines next
  bool RetrievingAll = false;  // retrieve all is running
  bool StopRequested = false;  // stop all is running
  // The per-line pass: turns the eyes and queues the item of one line when its interval has run out.
  void HandleIdle() override;
  // An item's own interval changed; the due-time index is made afresh at the next idle pass, as it is
  // after any change of the tree, of the global interval or of automatic retrieval.
  void IntervalsChanged() { DueTimesStale = true; }
  void LastRetrievedChanged(TmyOutlineItem* Item) override;
  const TDueTimes& DueTimeIndex() const { return DueTimes; }
  void UpdateBtnClick();  // retrieve all
  void StopAllBtnClick();
  void RetrieveAllChildren(int Index);
  void PopupRetrieve1Click();
  void PopupStopRetrieving1Click();
  void MnuAutoRetrievalClick();
  void RetrieveUntilChanged1Click();
  void ReallyClose() override {}
  void RefreshDataWindows(TmyOutlineItem* /*Item*/) override {}
  void RepaintRotatingImageNow() override {}
  void RepaintOutline() override {}
  // The item leaves the scheduler's queue and lists.
  void ItemDestroyed(const TmyOutlineItem* Item) override;
  // Counts the item for retrieve all and its change for the next desktop notice.
  void RetrievalEnded(TmyOutlineItem* Item) override;
  TRetrievalNotices Notices;
  // Once nothing is queued or retrieving: the summary of a finished retrieve all (in the caption, and on
  // standard error in batch mode) and the desktop notice of the changes, when due. Closing for good
  // passes them at once, so batch mode never ends without its summary.
  void PassNotices(bool Closing = false);
  virtual void UpdateBtnEnabledChanged(bool /*Enabled*/) {}

  // Outline editing: the user's work on the outline. Every command acts on the selected line; the drag
  // routines take the row walk of the control that reports the point.
  qint32 PopupItemIndex = 0;            // the line under the last right click; 0 when none
  qint32 DropLinePos = -1;              // y of the drop line in the outline; -1 when none is drawn
  TOutlineView* OutlineView = nullptr;  // set by the control that shows the outline

  // The status line for the selected line.
  void Outline1Click();
  void Outline1DblClick();
  // Left, Right and Enter are always consumed (true); every other key is left to the outline.
  bool Outline1KeyDown(int Key);
  // Enter does what a double click on the selected line does.
  void EnterPressed();
  // Index is the line under the press, 0 when none.
  void Outline1MouseDown(Qt::MouseButton Button, int Index);
  void Outline1MouseUp();
  void Outline1DragOver(const TOutlineRows& Rows, QPoint Point);
  void Outline1DragDrop(const TOutlineRows& Rows, QPoint Point);
  int BottomDragPosition(const TOutlineRows& Rows, QPoint Point);
  int BottomDropPosition(const TOutlineRows& Rows, QPoint Point);
  int UpdateLastDragPosition(const TOutlineRows& Rows, QPoint Point, bool UpperHalf);

  void NewFolderBtnClick();
  void NewItemBtnClick();
  // Puts the new line NewIndex, which holds Item, right after the formerly selected line in tree order.
  void PlaceNewItem(int Selected, int NewIndex, TmyOutlineItem* Item);
  void OutPromoteBtnClick();
  void OutDemoteBtnClick();
  void OutUpBtnClick();
  void OutDnBtnClick();
  void MnuDeleteClick();
  // Frees the items of the folder line and its whole subtree; the lines stay.
  void DeleteFolderItems(int Index);
  // -1 when there is none.
  int FindPrevSameLevel(int Index) const;
  int FindPrevVisible(int Index) const;
  int FindNextVisible(int Index) const;
  void EditSelectedItem();
  void ShowSelectedItem();
  // Selects the next unread page item after the selection, opening the folders above it.
  void NextUnreadItemClick();
  // Marks read every page item under the selected folder, or in the whole outline when the selection is
  // no folder, and rewrites their index lines.
  void MarkAllReadClick();
  // "Load item into browser" and the popup's "Load into Browser".
  void SendToBrowserBtnClick();
  void PopupSendToBrowser1Click();
  // A page grabbed from the browser becomes a new item right after the selected line.
  void AddGrabbedItem(const QString& Title, const QString& Path);

  // A second start asks the running copy for its window.
  virtual void BringToFront() {}

  // What the editing commands ask of the window.
  virtual void EditItem(TmyOutlineItem* /*Item*/) {}
  virtual void ShowItemWindow(TmyOutlineItem* /*Item*/) {}
  virtual void SendItemToBrowser(TmyOutlineItem* /*Item*/) {}
  virtual void BringEditDialogToFront(TmyOutlineItem* /*Item*/) {}
  // Starts a retrieval at once, not through the scheduler's queue, as one the user asked for on this
  // item: its failures may show in a box.
  virtual void RetrieveItemNow(TmyOutlineItem* Item);
  // Takes an item off the scheduler's retrieval queue before it is freed.
  virtual void RemoveFromRetrievalQueue(TmyOutlineItem* /*Item*/) {}

  // Documents
  QString CurrentFileName;  // the document Save writes; empty while the outline is untitled

 protected:
  // View hooks: the main window mirrors the state into its controls.
  virtual void CaptionChanged() {}
  virtual void StatusTextChanged() {}
  virtual void StatusPanelRepaintNow() {}
  virtual void StopAllEnabledChanged(bool /*Enabled*/) {}
  virtual void RotatingImageChanged(int /*Frame*/) {}
  virtual void AutoRetrievalChanged() {}
  virtual void ModifiedChanged() {}

 private:
  // Queues every page item whose interval has run out, however far the per-line pass is from its line.
  void QueueDueItems();

  TDueTimes DueTimes;
  bool DueTimesStale = true;
  unsigned DueTimesRevision = 0;  // the tree's revision and the global interval the index was made from
  qint16 DueTimesScale = 0;
  qint16 DueTimesUnit = 0;
  QString CaptionText = QStringLiteral(" Ready");
  QString StatusLine;
  qint32 FormRetrievalLevel = 0;
  qint16 FRotateFrame = 0;
  bool FAutoRetrieval = false;
  bool FModified = false;
};
