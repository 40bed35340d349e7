#include "startup/startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>

#include "app/dialogs.h"
#include "app/messages.h"
#include "app/outcome.h"
#include "app/replacefile.h"
#include "app/settings.h"
#include "browser/browserpath.h"
#include "cache/cacheindex.h"
#include "cache/keptcopies.h"
#include "documents/outlinefiles.h"
#include "documents/recovery.h"
#include "outline/outlineowner.h"
#include "retrieval/interval.h"
#include "startup/instanceserver.h"
#include "startup/signals.h"

namespace {

// Only a batch run is told: the window shows what was loaded, and a missing startup file is no message.
void NoteStartupFileUnread(const QString& Name) {
  if (!IsBatchMode()) return;
  NoteExitCode(TExitCode::StartupFileUnread);
  TellBatchLog(Name + ": the startup file could not be read.");
}

int Exit(TExitCode Code) {
  NoteExitCode(Code);
  return static_cast<int>(ExitCode());
}

}  // namespace

struct TInstanceLock::TImpl {
  TImpl() : Lock(SettingsFolder() + QStringLiteral("/pagemole.lock")) {
    if (!QDir().mkpath(SettingsFolder())) {
      Problem =
          "The settings folder " + SettingsFolder() + " cannot be created, so the program cannot start.";
      return;
    }
    // A lock file whose process is gone is stale at once, whatever its age.
    Lock.setStaleLockTime(0);
    Held = Lock.tryLock(0);
    // Only a lock held by a live instance means another copy; anything else is the folder refusing.
    if (!Held && Lock.error() != QLockFile::LockFailedError)
      Problem = "The lock file " + Lock.fileName() +
                " cannot be written, so the program cannot start. Check that the folder may be written and "
                "that the disk has room.";
  }
  QLockFile Lock;
  bool Held = false;
  QString Problem;
};

TInstanceLock::TInstanceLock() : Impl(std::make_unique<TImpl>()) {}
TInstanceLock::~TInstanceLock() = default;
bool TInstanceLock::Locked() const {
  return Impl->Held;
}
QString TInstanceLock::Problem() const {
  return Impl->Problem;
}

int RunPagemole(const QStringList& Arguments, const std::function<TMainWindow()>& CreateMainForm) {
  // Step 1, seeding the random numbers, is QRandomGenerator's own; the Base64 tables are constants.
  CommandLine = Arguments;
  BatchStarted = false;
  LoadingStartupFile = false;
  ResetExitCode();

  TInstanceLock lock;
  if (!lock.Locked()) {
    // Another copy holds the lock: it comes to the front; any other failure is said as it is.
    if (lock.Problem().isEmpty()) AskRunningCopyToRaise();
    Dialogs().MessageBox(
        lock.Problem().isEmpty() ? "Only one copy of this program can run at a time." : lock.Problem(),
        ApplicationTitle);
    return Exit(TExitCode::StartupFailed);
  }

  ModalMessageCount = 0;
  QCoreApplication::setApplicationName(ApplicationTitle);
  CacheDir = DefaultCacheDir();
  StartSettings();
  // Only now that this instance holds the lock: another one may have been writing them.
  for (const QString& folder : {SettingsFolder(), DataFolder(), CacheDir}) RemoveStaleTemporaries(folder);
  RestoreInterruptedCopies();
  Dialogs().SetCursor(TCursorShape::HourGlass);
  // These boxes carry a caption of their own, so they are shown directly rather than as messages.
  const bool indexReady = Guarded({}, EnsureCacheIndex, [] {
    Dialogs().MessageBox("Could not create cache index from startup.", "Error in starting up");
  });
  // The index is opened here so that a damaged one is named as such; the main window takes it over.
  if (!indexReady || !Guarded({}, [] { Cache = new TmyCache(); })) {
    Dialogs().SetCursor(TCursorShape::Default);
    return Exit(TExitCode::StartupFailed);
  }
  TMainWindow mainForm;
  Guarded(
      {}, [&] { mainForm = CreateMainForm(); },
      [] { Dialogs().MessageBox("Could not create the main form.", "Error in starting up"); });
  Dialogs().SetCursor(TCursorShape::Default);
  if (!mainForm.Window) {
    delete Cache;
    Cache = nullptr;
    return Exit(TExitCode::StartupFailed);
  }
  const TInstanceServer instanceServer(mainForm.BringToFront);

  TTerminationSignals terminations;
  // The window's dialogs outlive the signal's end: a box of theirs may still be open below it.
  std::unique_ptr<TUserDialogs> windowDialogs;
  QObject::connect(&terminations, &TTerminationSignals::Received, mainForm.Window.get(), [&] {
    // Nobody waits for a box at a logout: what the closing steps have to say goes to standard error.
    if (!windowDialogs) windowDialogs = InstallDialogs(std::make_unique<TConsoleDialogs>());
    if (mainForm.Owner) EndForSignal(*mainForm.Owner);
    QCoreApplication::quit();
  });
  QCoreApplication::exec();
  return static_cast<int>(ExitCode());
}

void EndForSignal(TOutlineOwner& Owner) {
  if (Owner.Document.Modified()) WriteRecoveryFile(Owner.Document);
  Owner.Status.ReallyClose();
}

void CloseOutline(TOutlineOwner& Owner) {
  Owner.Retrieval.PassNotices(true);
  Owner.Retrieval.StopRequested = true;
  Guarded("Error dropping earlier copies in \"ReallyClose\".", [] { DropSurplusCopies(); });
  Guarded("Error destroying cache in \"ReallyClose\".", [&] { delete Cache; });
  Cache = nullptr;
  Guarded("Error destroying scheduler in \"ReallyClose\".", [&] { Owner.Retrieval.DestroyScheduler(); });
}

void ShowFirstRunMessage() {
  ReportMessage(FirstRunMessage());
  MarkSetUp();
}

void ShowLatestChanges() {
  Dialogs().ShowLatestChanges();
}

void StartSettings() {
  const TSettingsNotices notices = LoadSettings();
  if (notices.NewRelease) ShowLatestChanges();
  // Nobody reads a welcome on standard error: it waits for the first start with a window.
  if (notices.FirstRun && !IsBatchMode()) ShowFirstRunMessage();
  if (notices.NotWritten)
    ReportMessage("The settings file " + SettingsFileName() +
                  " cannot be written. Check that its folder may be written and that the disk has room.");
  if (!notices.DamagedStamp.isEmpty())
    ReportMessage("The program ID for this machine (" + notices.DamagedStamp +
                  ") appears damaged. A new one will be generated.");
  if (notices.IntervalOutOfRange)
    ReportMessage(QStringLiteral("The global retrieval interval in %1 was out of range (TimeUnit=%2, "
                                 "TimeScale=%3); it is now every %4.")
                      .arg(SettingsFileName())
                      .arg(notices.ReadTimeUnit)
                      .arg(notices.ReadTimeScale)
                      .arg(IntervalText(Settings.TimeUnit, Settings.TimeScale + 1)));
  // Batch mode never asks, and a user who declined once is not asked at every start.
  if (Settings.BrowserPath.isEmpty() && !Settings.BrowserDeclined && !IsBatchMode()) AskBrowserPath();
}

void LoadStartupFile(TOutlineDocument* Document) {
  LoadingStartupFile = true;
  if (Document && !Settings.LoadPath.isEmpty()) {
    const QString name = Settings.LoadPath;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : name.mid(dot).left(4).toUpper();
    if (extension == QLatin1String(".PMO") && QFileInfo::exists(name)) {
      // A document read only in part stays untitled, so Save cannot write the part over the whole.
      if (ReadDocument(Document, name))
        Document->CurrentFileName = name;
      else
        NoteStartupFileUnread(name);
    } else if (extension == QLatin1String(".HTM") && QFileInfo::exists(name)) {
      if (!ImportBookmarks(Document, name)) NoteStartupFileUnread(name);
    } else {
      NoteStartupFileUnread(name);
    }
  }
  LoadingStartupFile = false;
}
