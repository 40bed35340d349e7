#pragma once
// The user-dialogs seam: every box, question, file dialog and cursor change the core asks for goes
// through the one installed TUserDialogs. The program installs the widget version; without a display
// the console version answers, and tests install a scripted one.
#include <QString>
#include <memory>

enum class TCursorShape { Default, Arrow, HourGlass };
enum class TAnswer { Yes, No, Cancel, Ok };

struct TFileDialogSpec {
  QString Title;
  QString Filter;    // "Description|*.EXT" pairs, as the menus name them
  QString FileName;  // initial file name
  QString InitialDir;
  QString DefaultExt;  // added when the chosen name has none (save dialogs)
  bool MustExist = false;
  bool ExecutablesOnly = false;  // show executable files whatever their name
};

// The box of a long read, open while the object lives.
class TProgressBox {
 public:
  virtual ~TProgressBox() = default;
  // The count so far; false once the user has asked to stop.
  virtual bool Step(int Count) = 0;
};

class TUserDialogs {
 public:
  virtual ~TUserDialogs() = default;
  // A modal box with one OK button.
  virtual void MessageBox(const QString& Text, const QString& Caption) = 0;
  // The platform's information dialog.
  virtual void Information(const QString& Text) = 0;
  virtual TAnswer ConfirmYesNoCancel(const QString& Text) = 0;
  virtual TAnswer ConfirmOkCancel(const QString& Text, const QString& Caption) = 0;
  // An empty result means the dialog was cancelled.
  virtual QString OpenFileName(const TFileDialogSpec& Spec) = 0;
  virtual QString SaveFileName(const TFileDialogSpec& Spec) = 0;
  virtual void ShowLatestChanges() = 0;
  // False where nobody can see them: windows that only inform, like the splash, are then left out.
  virtual bool ShowsInformingWindows() const { return true; }
  // A progress box for a read of about Total steps, shown once it has run half a second and looks like
  // running on; none where nobody could see it.
  virtual std::unique_ptr<TProgressBox> StartProgress(const QString& /*Label*/, int /*Total*/) {
    return nullptr;
  }
  virtual TCursorShape Cursor() const = 0;
  virtual void SetCursor(TCursorShape Shape) = 0;
};

// Nobody can see a box: messages go to standard error, questions take Cancel, file dialogs are cancelled,
// informing windows are not shown.
class TConsoleDialogs : public TUserDialogs {
 public:
  void MessageBox(const QString& Text, const QString& Caption) override;
  void Information(const QString& Text) override;
  TAnswer ConfirmYesNoCancel(const QString& Text) override;
  TAnswer ConfirmOkCancel(const QString& Text, const QString& Caption) override;
  QString OpenFileName(const TFileDialogSpec& Spec) override;
  QString SaveFileName(const TFileDialogSpec& Spec) override;
  void ShowLatestChanges() override {}
  bool ShowsInformingWindows() const override { return false; }
  TCursorShape Cursor() const override { return Shape; }
  void SetCursor(TCursorShape NewShape) override { Shape = NewShape; }

 private:
  TCursorShape Shape = TCursorShape::Default;
};

TUserDialogs& Dialogs();
// Installs a new implementation and returns the one it replaces.
std::unique_ptr<TUserDialogs> InstallDialogs(std::unique_ptr<TUserDialogs> Dialogs);

// Shows the hourglass for the lifetime of the object and the default cursor afterwards, as the long
// operations of the program do.
class THourGlass {
 public:
  THourGlass() { Dialogs().SetCursor(TCursorShape::HourGlass); }
  ~THourGlass() { Dialogs().SetCursor(TCursorShape::Default); }
  THourGlass(const THourGlass&) = delete;
  THourGlass& operator=(const THourGlass&) = delete;
};
