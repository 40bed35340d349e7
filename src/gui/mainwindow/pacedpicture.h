#pragma once
// A picture that shows a new pixmap at the next frame of its screen: the eyes turn at every retrieval
// started, thousands of times a second in a large retrieve all, and a label would draw the window for
// each turn.
#include <QPixmap>
#include <QWidget>

#include "mainwindow/framepacer.h"

class TPacedPicture : public QWidget {
 public:
  explicit TPacedPicture(QWidget* Parent);

  const QPixmap& pixmap() const { return Picture; }
  void setPixmap(const QPixmap& Pixmap);

 protected:
  void paintEvent(QPaintEvent* Event) override;

 private:
  QPixmap Picture;
  TFramePacer Pacer;
};
