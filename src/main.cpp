// The program: answers the command line, runs a batch run that nobody sees on the outline's parts alone,
// and loads the window's module for every other run.
#include <dlfcn.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

#include "app/outcome.h"
#include "app/settings.h"
#include "startup/batchrun.h"
#include "startup/commandline.h"
#include "startup/startup.h"
#include "windowmain.h"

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

// The window's module by its full name: beside the program in the build, in the library folder where it
// is installed. (The sanitizers' dlopen searches no path of the program's, so no bare name is looked up.)
QString WindowModulePath() {
  const QString folder =
      QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
  const QString beside = folder + '/' + WindowModuleName;
  if (QFileInfo::exists(beside)) return beside;
  return folder + QStringLiteral("/" PAGEMOLE_LIBDIR_FROM_BINDIR "/") + WindowModuleName;
}

int RunWithWindow(int argc, char* argv[]) {
  // Never unloaded: the window's objects and Qt's own clean-up run until the process ends.
  void* module = ::dlopen(QFile::encodeName(WindowModulePath()).constData(), RTLD_NOW | RTLD_LOCAL);
  using TWindowMain = int (*)(int, char*[]);
  const auto windowMain = module ? reinterpret_cast<TWindowMain>(::dlsym(module, WindowMainSymbol)) : nullptr;
  if (!windowMain) {
    std::fprintf(stderr, "pagemole: the window's module cannot be loaded: %s\n", ::dlerror());
    return static_cast<int>(TExitCode::StartupFailed);
  }
  return windowMain(argc, argv);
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
  return RunWithWindow(argc, argv);
}
