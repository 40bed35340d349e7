/*
 * Builds the main window around one heap-allocated cache and takes them down in a fixed order,
 * outline before cache, both when the window is closed and when it is destroyed.
 */
#include "mainwindow/mainform.h"

#include <QCloseEvent>

#include "app/messages.h"
#include "app/settings.h"
#include "app/startup.h"
#include "cache/cacheindex.h"

TForm1::TForm1(QWidget* Parent) : QMainWindow(Parent) {
  setObjectName("Form1");
  FormCreate();
}

TForm1::~TForm1() {
  // The outline's items go before the cache they draw ids from.
  Outline1.Clear();
  delete Cache;
  Cache = nullptr;
}

void TForm1::FormCreate() {
  Cache = new TmyCache();
  setWindowTitle(ApplicationTitle);
  resize(314, 348);
  move(43, 160);
  LoadStartupFile(this);
}

void TForm1::closeEvent(QCloseEvent* Event) {
  ReallyClose();
  Event->accept();
}

void TForm1::ReallyClose() {
  Outline1.Clear();
  try {
    delete Cache;
  } catch (const std::exception&) {
    ReportMessage("Error destroying cache in \"ReallyClose\".");
  }
  // Null makes the destructor's later delete do nothing after a close.
  Cache = nullptr;
}
