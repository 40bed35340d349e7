/*
 * Runs the program with its window: the QApplication comes first, since widgets need one, then
 * RunPagemole gets a function that builds, shows and hands over the main form.
 */
#include "windowmain.h"

#include <QApplication>

#include "mainwindow/mainform.h"
#include "mainwindow/widgetdialogs.h"
#include "startup/startup.h"

extern "C" int PagemoleWindowMain(int argc, char* argv[]) {
  QApplication app(argc, argv);
  if (QApplication::platformName() != QLatin1String("offscreen"))
    InstallDialogs(std::make_unique<TWidgetDialogs>());
  return RunPagemole(QApplication::arguments().mid(1), [] {
    auto form = std::make_unique<TForm1>();
    // The program ends with its main window, whatever other windows are still open.
    QObject::connect(form.get(), &TForm1::Finished, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    form->show();
    // Taken before the move, which leaves form empty; the reference stays good because the object
    // itself does not move.
    TForm1& window = *form;
    return TMainWindow{std::move(form), &window.Owner, [&window] { window.BringToFront(); }};
  });
}
