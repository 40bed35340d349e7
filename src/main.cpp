// The program: installs the widget seams, runs the start-up sequence and the event loop.
#include <QApplication>
#include <cstdio>

#include "app/settings.h"
#include "mainwindow/mainform.h"
#include "mainwindow/widgetdialogs.h"
#include "startup/batchrun.h"
#include "startup/commandline.h"
#include "startup/startup.h"

namespace {

QtMessageHandler QtOwnHandler = nullptr;

// Whatever a batch run writes on standard error is mailed to the user by cron, so Qt's own warnings
// (no runtime folder, what the offscreen platform cannot do) stay out of it; real failures still show.
void BatchMessageHandler(QtMsgType Type, const QMessageLogContext& Context, const QString& Text) {
  if (Type != QtCriticalMsg && Type != QtFatalMsg) return;
  if (QtOwnHandler)
    QtOwnHandler(Type, Context, Text);
  else
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(Type, Context, Text)));
}

}  // namespace

int main(int argc, char* argv[]) {
  // Answered before anything starts, so they print even without a display or a free home folder.
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  if (const std::optional<QString> answer = CommandLineAnswer(arguments)) {
    std::fputs(answer->toLocal8Bit().constData(), stdout);
    return 0;
  }
  // Without a display, as under cron, the program runs on the offscreen platform and nothing waits for a
  // user who cannot see it.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  CommandLine = arguments;
  if (IsBatchMode() && qEnvironmentVariableIsEmpty("PAGEMOLE_DEBUG"))
    QtOwnHandler = qInstallMessageHandler(BatchMessageHandler);
  // Nobody sees the window of a batch run on the offscreen platform, so the outline's parts run alone:
  // no widgets, no fonts, no screen to set up.
  if (IsBatchMode() && qgetenv("QT_QPA_PLATFORM").startsWith("offscreen")) {
    QCoreApplication app(argc, argv);
    return RunPagemole(QCoreApplication::arguments().mid(1), CreateBatchOwner);
  }
  QApplication app(argc, argv);
  if (QApplication::platformName() != QLatin1String("offscreen"))
    InstallDialogs(std::make_unique<TWidgetDialogs>());
  return RunPagemole(QApplication::arguments().mid(1), [] {
    auto form = std::make_unique<TForm1>();
    // The program ends with its main window, whatever other windows are still open.
    QObject::connect(form.get(), &TForm1::Finished, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    form->show();
    TForm1& window = *form;
    return TMainWindow{std::move(form), &window.Owner, [&window] { window.BringToFront(); }};
  });
}
