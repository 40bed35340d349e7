#pragma once
// The program's start-up sequence and the startup file.
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

class TOutlineDocument;
class TOutlineOwner;

// The main window as start-up knows it (or, in a batch run nobody sees, the outline's parts alone): the
// window itself, kept until the event loop ends; the parts it holds, which a signal's end saves and
// closes; and how it comes to the front when a second start asks.
struct TMainWindow {
  std::unique_ptr<QObject> Window;
  TOutlineOwner* Owner = nullptr;
  std::function<void()> BringToFront;
};

// Runs the start-up sequence: one instance per home folder, settings (and the question for the browser
// while they name none), stale temporary files, cache index, the main window made by CreateMainForm,
// then the event loop. Returns the program's exit code (app/outcome.h).
int RunPagemole(const QStringList& Arguments, const std::function<TMainWindow()>& CreateMainForm);

// Holds the single-instance lock of the home folder for as long as it lives. A lock left by a process
// that has died is taken over.
class TInstanceLock {
 public:
  TInstanceLock();
  ~TInstanceLock();
  bool Locked() const;
  // Why the lock could not be taken when no other instance holds it (a folder that cannot be made or
  // written); empty otherwise.
  QString Problem() const;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> Impl;
};

// Ends the program for a signal: no question; an outline with unsaved changes goes to the recovery
// file, then the closing steps write the cache index and the settings.
void EndForSignal(TOutlineOwner& Owner);

// The closing for good that a window and a batch run without one share: the summary and the notices,
// the surplus kept copies, the cache index written back, every retrieval stopped with the scheduler.
void CloseOutline(TOutlineOwner& Owner);

// Reads the settings and tells the user what they call for: the latest changes of a new release, the
// first-run welcome, a damaged stamp, and the question for the browser while the settings know none.
void StartSettings();
void ShowFirstRunMessage();
void ShowLatestChanges();

// Opens the file named by the LoadPath setting: a document or a bookmark file.
void LoadStartupFile(TOutlineDocument* Document);
