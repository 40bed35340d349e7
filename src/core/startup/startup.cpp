#include "startup/startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>

#include "app/dialogs.h"
#include "app/messages.h"
#include "app/settings.h"
#include "browser/browserpath.h"
#include "cache/cacheindex.h"
#include "documents/outlinefiles.h"
#include "outline/outlineowner.h"
#include "startup/instanceserver.h"

struct TInstanceLock::TImpl {
  TImpl() : Lock(SettingsFolder() + QStringLiteral("/pagemole.lock")) {
    QDir().mkpath(SettingsFolder());
    // A lock file whose process is gone is stale at once, whatever its age.
    Lock.setStaleLockTime(0);
    Held = Lock.tryLock(0);
  }
  QLockFile Lock;
  bool Held = false;
};

TInstanceLock::TInstanceLock() : Impl(std::make_unique<TImpl>()) {}
TInstanceLock::~TInstanceLock() = default;
bool TInstanceLock::Locked() const {
  return Impl->Held;
}

int RunPagemole(const QStringList& Arguments,
                const std::function<std::unique_ptr<QObject>()>& CreateMainForm) {
  // Step 1, seeding the random numbers, is QRandomGenerator's own; the Base64 tables are constants.
  CommandLine = Arguments;
  BatchStarted = false;
  LoadingStartupFile = false;

  TInstanceLock lock;
  if (!lock.Locked()) {
    AskRunningCopyToRaise();
    Dialogs().MessageBox("Only one copy of this program can run at a time.", ApplicationTitle);
    return 0;
  }

  ModalMessageCount = 0;
  QCoreApplication::setApplicationName(ApplicationTitle);
  CacheDir = DefaultCacheDir();
  StartSettings();
  Dialogs().SetCursor(TCursorShape::HourGlass);
  // These boxes carry a caption of their own, so they are shown directly rather than as messages.
  Guarded({}, EnsureCacheIndex,
          [] { Dialogs().MessageBox("Could not create cache index from startup.", "Error in starting up"); });
  std::unique_ptr<QObject> mainForm;
  Guarded(
      {}, [&] { mainForm = CreateMainForm(); },
      [] { Dialogs().MessageBox("Could not create the main form.", "Error in starting up"); });
  Dialogs().SetCursor(TCursorShape::Default);
  if (!mainForm) return 0;
  const TInstanceServer instanceServer([window = mainForm.get()] {
    if (auto* owner = dynamic_cast<TOutlineOwner*>(window)) owner->BringToFront();
  });

  QCoreApplication::exec();
  return 0;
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
  if (notices.FirstRun) ShowFirstRunMessage();
  if (!notices.DamagedStamp.isEmpty())
    ReportMessage("The program ID for this machine (" + notices.DamagedStamp +
                  ") appears damaged. A new one will be generated.");
  if (Settings.BrowserPath.isEmpty()) AskBrowserPath();
}

void LoadStartupFile(TOutlineOwner* Form) {
  LoadingStartupFile = true;
  if (Form && !Settings.LoadPath.isEmpty()) {
    const QString name = Settings.LoadPath;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : name.mid(dot).left(4).toUpper();
    if (extension == QLatin1String(".PMO") && QFileInfo::exists(name)) {
      // A document read only in part stays untitled, so Save cannot write the part over the whole.
      if (ReadDocument(Form, name)) Form->CurrentFileName = name;
    } else if (extension == QLatin1String(".HTM") && QFileInfo::exists(name)) {
      ImportBookmarks(Form, name);
    }
  }
  LoadingStartupFile = false;
}
