#pragma once
// What an outline item, the retrieval code and the scheduler ask of the item's owner: the status
// services, the retrieval level, the repaints and the eyes, the refresh of open data windows, the
// scheduler, the idle pass, the end of batch mode and the item's own end. The outline folder's status
// implements it, and tells the window through its signals.
#include <QString>

class TmyOutlineItem;
class TmyScheduler;

class TItemOwner {
 public:
  TItemOwner() = default;
  virtual ~TItemOwner() = default;
  TItemOwner(const TItemOwner&) = delete;
  TItemOwner& operator=(const TItemOwner&) = delete;

  // The retrieval status caption at the top, set as it stands.
  virtual void SetCaption(const QString& Text) = 0;
  // The status line at the bottom, and the page item it describes (none for a folder).
  virtual void SetStatusText(const QString& Text) = 0;
  virtual TmyOutlineItem* GetStatusItem() const = 0;

  // One level per running retrieval.
  virtual void PushFormRetrievalLevel() = 0;
  virtual void PopFormRetrievalLevel() = 0;
  virtual qint32 GetFormRetrievalLevel() const = 0;

  // Asks the outline to draw every visible row again.
  virtual void RepaintOutline() = 0;
  // The eyes turn one step; the repaint shows the step at once.
  virtual void RotateImage() = 0;
  virtual void RepaintRotatingImageNow() = 0;
  // Open data windows of the item show its new copy.
  virtual void RefreshDataWindows(TmyOutlineItem* Item) = 0;

  // None while the scheduler is not running.
  virtual TmyScheduler* GetScheduler() const = 0;
  // The per-line pass of automatic retrieval, run from the scheduler's idle handler.
  virtual void HandleIdle() = 0;
  // Closes the window for good; batch mode ends here once its work is done. It may destroy the
  // scheduler, even from inside the scheduler's own handler.
  virtual void ReallyClose() = 0;
  // The retrieval code set the item's LastRetrieved: its automatic interval counts from there.
  virtual void LastRetrievedChanged(TmyOutlineItem* Item) = 0;
  // The item is going away: nothing may hold it any longer.
  virtual void ItemDestroyed(const TmyOutlineItem* Item) = 0;
  // The item's retrieval has ended, stored, failed or stopped; its fields tell which.
  virtual void RetrievalEnded(TmyOutlineItem* Item) = 0;
};

// Sets the caption of the item's owner to one blank and the text.
void ShowRetrievalStatus(const QString& Text, const TmyOutlineItem* Item);
