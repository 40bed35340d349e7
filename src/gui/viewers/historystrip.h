#pragma once
// When a page changed, as a picture: a strip of the last 90 days with one mark per change, the dates of
// its first and last day under it and a tool tip on each mark. The history view shows it large, the edit
// dialog small.
#include <QWidget>
#include <vector>

#include "cache/history.h"
#include "views/changestrip.h"

class THistoryStrip : public QWidget {
  Q_OBJECT
 public:
  explicit THistoryStrip(int ABarHeight, QWidget* Parent = nullptr);

  // The page's changes as ReadHistory gives them.
  void SetHistory(const std::vector<THistoryLine>& Lines);
  // The marks for the strip's width now, at the clock's time.
  TChangeStrip Strip() const;
  // The tip of the mark at X, or nothing.
  QString TipAt(int X) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* Event) override;
  bool event(QEvent* Event) override;

 private:
  int BarHeight;
  std::vector<TDateTime> Changes;
};
