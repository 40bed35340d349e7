#pragma once
// A panel caption that draws its own text, cut at the panel's edge. Its size is set by the window's
// layout and never follows the text, so a new text costs no layout pass, only a drawing at the next
// frame; the retrieval status changes many times for every page.
#include <QFrame>
#include <QString>

#include "mainwindow/framepacer.h"

class TCaptionPanel : public QFrame {
 public:
  TCaptionPanel(const QString& Text, QWidget* Parent);

  const QString& text() const { return Text; }
  void setText(const QString& NewText);
  // Draws the text at once, for long operations that keep the event loop from running.
  void RepaintNow() { repaint(); }

 protected:
  void paintEvent(QPaintEvent* Event) override;

 private:
  QString Text;
  TFramePacer Pacer;
};
