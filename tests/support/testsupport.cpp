/*
 * Replaces the program's dialogs, clock, home folder and global state for the length of a test.
 * TTestHome hands the doubles over to the program and keeps plain pointers to them, through which
 * the test scripts and inspects them. A dialog call is recorded first and then answered from a
 * queue that the test filled beforehand. TFakeOwner listens to the signals of its Status and keeps
 * what they reported.
 */
#include "testsupport.h"

#include <QDir>
#include <QFile>

#include "app/messages.h"
#include "app/outcome.h"
#include "app/settings.h"
#include "cache/cacheindex.h"

TScriptedDialogs::TShown& TScriptedDialogs::Record(const QString& Kind, const QString& Text,
                                                   const QString& Caption) {
  TShown shown;
  shown.Kind = Kind;
  shown.Text = Text;
  shown.Caption = Caption;
  // Cursor and modal count are copied now, because both may have changed again by the time the
  // test looks at the record.
  shown.CursorWhileShown = Shape;
  shown.ModalCountWhileShown = ModalMessageCount;
  Shown.push_back(shown);
  // The reference holds only until the next push_back may move the elements, so callers use it at
  // once.
  return Shown.back();
}

void TScriptedDialogs::MessageBox(const QString& Text, const QString& Caption) {
  Record("message", Text, Caption);
}

void TScriptedDialogs::Information(const QString& Text) {
  Record("information", Text);
}

TAnswer TScriptedDialogs::ConfirmYesNoCancel(const QString& Text) {
  Record("yesnocancel", Text);
  // With no answer queued the question still returns at once, as if the user had cancelled.
  if (Answers.empty()) return TAnswer::Cancel;
  const TAnswer answer = Answers.front();
  Answers.pop_front();
  return answer;
}

TAnswer TScriptedDialogs::ConfirmOkCancel(const QString& Text, const QString& Caption) {
  Record("okcancel", Text, Caption);
  if (Answers.empty()) return TAnswer::Cancel;
  const TAnswer answer = Answers.front();
  Answers.pop_front();
  return answer;
}

QString TScriptedDialogs::OpenFileName(const TFileDialogSpec& Spec) {
  // The record has no parameter for the dialog's details, so they are filled in through the
  // returned reference.
  Record("open", Spec.Title).Spec = Spec;
  if (FileNames.empty()) return {};
  const QString name = FileNames.front();
  FileNames.pop_front();
  return name;
}

QString TScriptedDialogs::SaveFileName(const TFileDialogSpec& Spec) {
  Record("save", Spec.Title).Spec = Spec;
  if (FileNames.empty()) return {};
  const QString name = FileNames.front();
  FileNames.pop_front();
  return name;
}

void TScriptedDialogs::ShowLatestChanges() {
  Record("latest", QString());
}

namespace {

class TScriptedProgressBox : public TProgressBox {
 public:
  explicit TScriptedProgressBox(TScriptedDialogs& AOwner) : Owner(AOwner) {}
  bool Step(int Count) override {
    Owner.ProgressSteps.push_back(Count);
    Owner.ModalCountWhileProgress = ModalMessageCount;
    // The current step is already counted: with StopProgressAt at 3, the first two calls return
    // true and the third and later ones false. StartProgress does not clear the list, so the count
    // runs on across boxes.
    return Owner.StopProgressAt < 0 || static_cast<int>(Owner.ProgressSteps.size()) < Owner.StopProgressAt;
  }

 private:
  TScriptedDialogs& Owner;
};

}  // namespace

std::unique_ptr<TProgressBox> TScriptedDialogs::StartProgress(const QString& Label, int Total) {
  Record("progress", Label);
  ProgressTotals.push_back(Total);
  return std::make_unique<TScriptedProgressBox>(*this);
}

QStringList TScriptedDialogs::Texts(const QString& Kind) const {
  QStringList texts;
  for (const TShown& shown : Shown)
    if (Kind.isEmpty() || shown.Kind == Kind) texts << shown.Text;
  return texts;
}

TFakeOwner::TFakeOwner() {
  QObject::connect(&Status, &TOutlineStatus::OutlineRepaintRequested, [this] { ++OutlineRepaints; });
  // The caption is read when the signal arrives, so the list holds the sequence of captions and
  // not just the last one.
  QObject::connect(&Status, &TOutlineStatus::CaptionChanged, [this] { Captions << CaptionShown(); });
  QObject::connect(&Status, &TOutlineStatus::StatusPanelRepaintRequested, [this] { ++StatusRepaints; });
  QObject::connect(&Status, &TOutlineStatus::StopAllEnabledChanged,
                   [this](bool Enabled) { StopAllStates.push_back(Enabled); });
}

TTestHome::TTestHome(bool WithCache) : OldHome(qgetenv("PAGEMOLE_HOME")) {
  qputenv("PAGEMOLE_HOME", Dir.path().toLocal8Bit());
  auto dialogs = std::make_unique<TScriptedDialogs>();
  // The plain pointer is taken before the move, which leaves the local unique_ptr empty.
  ScriptedDialogs = dialogs.get();
  OldDialogs = InstallDialogs(std::move(dialogs));
  auto clock = std::make_unique<TFakeClock>();
  FakeClock = clock.get();
  OldClock = InstallClock(std::move(clock));
  ResetExitCode();
  Settings = TSettings();
  CacheDir = DefaultCacheDir();
  StampID = "ABCDEFGH";
  LastInstalled.clear();
  BatchStarted = false;
  LoadingStartupFile = false;
  CommandLine.clear();
  ModalMessageCount = 0;
  if (WithCache) {
    EnsureCacheIndex();
    Cache = new TmyCache();
  }
}

TTestHome::~TTestHome() {
  // The cache goes while the fake dialogs and clock are still installed. Without WithCache the
  // pointer may be null, which delete accepts.
  delete Cache;
  Cache = nullptr;
  InstallDialogs(std::move(OldDialogs));
  InstallClock(std::move(OldClock));
  // qgetenv returns a null array for an unset variable and an empty one for a variable set to
  // nothing, so the two cases are restored differently.
  if (OldHome.isNull())
    qunsetenv("PAGEMOLE_HOME");
  else
    qputenv("PAGEMOLE_HOME", OldHome);
}

QString TTestHome::Path(const QString& Name) const {
  return Name.isEmpty() ? Dir.path() : Dir.filePath(Name);
}

QByteArray ReadFileBytes(const QString& FileName) {
  QFile file(FileName);
  // A file that cannot be opened gives the same empty result as an empty file.
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

void WriteFileBytes(const QString& FileName, const QByteArray& Bytes) {
  QFile file(FileName);
  if (file.open(QIODevice::WriteOnly)) file.write(Bytes);
}

// Extra lands after the [Browser] section, so keys in it that come before a section header of
// their own belong to [Browser].
void WriteSettledSettings(const TTestHome& Home, const QByteArray& Extra) {
  WriteFileBytes(Home.Path("pagemole.ini"),
                 "[Registration]\r\nAlreadySetup=1\r\nLastInstalled=A51\r\nStampID=QRSTUVWX\r\n"
                 "[Browser]\r\nBrowserPath=/usr/bin/true\r\n" +
                     Extra);
}
