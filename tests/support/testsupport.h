#pragma once
// What the tests share: scripted dialogs that record every text and answer from a queue, a clock that
// tests move by hand, a temporary home folder, and an owner that records what items report to it.
#include <QStringList>
#include <QTemporaryDir>
#include <deque>
#include <memory>
#include <ostream>

#include "app/clock.h"
#include "app/dialogs.h"
#include "outline/outlineowner.h"

// Readable texts in the failures of tests.
inline void PrintTo(const QString& Text, std::ostream* Out) {
  *Out << '"' << Text.toStdString() << '"';
}

class TScriptedDialogs : public TUserDialogs {
 public:
  struct TShown {
    QString Kind;  // "message", "information", "yesnocancel", "okcancel", "open", "save", "latest"
    QString Text;  // the text, or the file dialog's title
    QString Caption;
    TCursorShape CursorWhileShown = TCursorShape::Default;
    int ModalCountWhileShown = 0;
    TFileDialogSpec Spec;
  };

  void MessageBox(const QString& Text, const QString& Caption) override;
  void Information(const QString& Text) override;
  TAnswer ConfirmYesNoCancel(const QString& Text) override;
  TAnswer ConfirmOkCancel(const QString& Text, const QString& Caption) override;
  QString OpenFileName(const TFileDialogSpec& Spec) override;
  QString SaveFileName(const TFileDialogSpec& Spec) override;
  void ShowLatestChanges() override;
  // Recorded as "progress" with the label; the box answers stop from the StopProgressAt-th step on.
  std::unique_ptr<TProgressBox> StartProgress(const QString& Label, int Total) override;
  TCursorShape Cursor() const override { return Shape; }
  void SetCursor(TCursorShape NewShape) override { Shape = NewShape; }

  // The texts of every box of one kind, or of all kinds.
  QStringList Texts(const QString& Kind = QString()) const;

  std::vector<TShown> Shown;
  std::deque<TAnswer> Answers;    // for questions; Cancel when empty
  std::deque<QString> FileNames;  // for file dialogs; cancelled when empty
  TCursorShape Shape = TCursorShape::Default;
  int StopProgressAt = -1;  // never
  std::vector<int> ProgressSteps;
  std::vector<int> ProgressTotals;
  int ModalCountWhileProgress = 0;

 private:
  TShown& Record(const QString& Kind, const QString& Text, const QString& Caption = QString());
};

class TFakeClock : public TClock {
 public:
  double Now() const override { return NowValue; }
  uint32_t TickCount() const override { return Ticks; }
  void AdvanceSeconds(double Seconds) {
    NowValue += Seconds / 86400.0;
    Ticks += static_cast<uint32_t>(Seconds * 1000);
  }
  double NowValue = 45000.5;  // 15 March 2023, noon
  uint32_t Ticks = 1000;
};

// The outline's parts with a record of what they tell the window; the state itself lives in the parts.
class TFakeOwner : public TOutlineOwner {
 public:
  TFakeOwner();
  int OutlineRepaints = 0;
  int StatusRepaints = 0;
  QStringList Captions;  // as the window shows them
  std::vector<bool> StopAllStates;
};

// Gives a test its own PAGEMOLE_HOME, scripted dialogs, a fake clock and fresh program-wide state, and
// puts everything back afterwards. With WithCache the cache folder, its index and Cache exist.
class TTestHome {
 public:
  explicit TTestHome(bool WithCache = true);
  ~TTestHome();

  QString Path(const QString& Name = QString()) const;
  TScriptedDialogs& Dialogs() { return *ScriptedDialogs; }
  TFakeClock& Clock() { return *FakeClock; }

 private:
  QTemporaryDir Dir;
  QByteArray OldHome;
  TScriptedDialogs* ScriptedDialogs;
  TFakeClock* FakeClock;
  std::unique_ptr<TUserDialogs> OldDialogs;
  std::unique_ptr<TClock> OldClock;
};

QByteArray ReadFileBytes(const QString& FileName);
void WriteFileBytes(const QString& FileName, const QByteArray& Bytes);
// The settings of an installation that has run before, so start-up asks nothing; Extra is appended.
void WriteSettledSettings(const TTestHome& Home, const QByteArray& Extra = {});
