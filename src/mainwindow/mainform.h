/*
 * Joins a Qt main window and an item owner in one object, whose closing steps stay private.
 */
#pragma once
// The main window.
#include <QMainWindow>

#include "mainwindow/itemowner.h"

class TForm1 : public QMainWindow, public TItemOwner {
  Q_OBJECT
 public:
  explicit TForm1(QWidget* Parent = nullptr);
  ~TForm1() override;

 protected:
  void closeEvent(QCloseEvent* Event) override;

 private:
  void FormCreate();
  void ReallyClose();
};
