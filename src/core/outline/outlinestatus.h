#pragma once
// The owner of every item of the outline: the state of the status services (the retrieval status
// caption, the status line and the item it describes, the retrieval level, the eyes), with a signal for
// each thing the window shows of it. What an item asks of the scheduler and of automatic retrieval goes
// to the automatic retrieval attached to it; without one there is no scheduler and no idle pass.
#include <QObject>
#include <QString>

#include "model/itemowner.h"

class TAutoRetrieval;

class TOutlineStatus : public QObject, public TItemOwner {
  Q_OBJECT
 public:
  TOutlineStatus() = default;

  // The retrieval of the same outline; set by whoever puts the two together.
  void AttachRetrieval(TAutoRetrieval* ARetrieval) { Retrieval = ARetrieval; }

  TmyOutlineItem* StatusItem = nullptr;  // the page item the status line describes

  // The retrieval status caption at the top, set as it stands.
  void SetCaption(const QString& Text) override;
  const QString& Caption() const { return CaptionText; }
  // The status line at the bottom; RepaintStatusPanel shows it at once during long operations.
  void SetStatusText(const QString& Text) override;
  const QString& StatusText() const { return StatusLine; }
  void RepaintStatusPanel() { emit StatusPanelRepaintRequested(); }
  TmyOutlineItem* GetStatusItem() const override { return StatusItem; }

  void PushFormRetrievalLevel() override;
  void PopFormRetrievalLevel() override;
  qint32 GetFormRetrievalLevel() const override { return FormRetrievalLevel; }

  // The eyes: -1 the sleepy face, 0..4 the eyes pictures; a frame without a picture is kept unshown.
  void SetRotateImage(int Frame);
  void RotateImage() override;
  int RotateFrame() const { return FRotateFrame; }

  void RepaintOutline() override { emit OutlineRepaintRequested(); }
  void RepaintRotatingImageNow() override { emit RotatingImageRepaintRequested(); }
  void RefreshDataWindows(TmyOutlineItem* Item) override { emit DataWindowsRefreshRequested(Item); }
  void ReallyClose() override { emit CloseRequested(); }

  TmyScheduler* GetScheduler() const override;
  void HandleIdle() override;
  void LastRetrievedChanged(TmyOutlineItem* Item) override;
  // The item leaves the retrieval's queue and lists, and the window's views of it.
  void ItemDestroyed(const TmyOutlineItem* Item) override;
  void RetrievalEnded(TmyOutlineItem* Item) override;

 signals:
  // The caption as shown changed: its text, or the progress of a retrieve all beside it.
  void CaptionChanged();
  void StatusTextChanged();
  void StatusPanelRepaintRequested();
  void StopAllEnabledChanged(bool Enabled);
  void RotatingImageChanged(int Frame);
  void RotatingImageRepaintRequested();
  void OutlineRepaintRequested();
  void DataWindowsRefreshRequested(TmyOutlineItem* Item);
  // Closing for good; batch mode ends here once its work is done. A slot may destroy the scheduler,
  // even from inside the scheduler's own handler.
  void CloseRequested();
  void ItemGoing(const TmyOutlineItem* Item);

 private:
  TAutoRetrieval* Retrieval = nullptr;
  QString CaptionText = QStringLiteral(" Ready");
  QString StatusLine;
  qint32 FormRetrievalLevel = 0;
  qint16 FRotateFrame = 0;
};
