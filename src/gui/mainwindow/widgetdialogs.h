#pragma once
// The user-dialogs seam on real widgets.
#include <QFileDialog>
#include <memory>

#include "app/dialogs.h"

class TWidgetDialogs : public TUserDialogs {
 public:
  void MessageBox(const QString& Text, const QString& Caption) override;
  void Information(const QString& Text) override;
  TAnswer ConfirmYesNoCancel(const QString& Text) override;
  TAnswer ConfirmOkCancel(const QString& Text, const QString& Caption) override;
  QString OpenFileName(const TFileDialogSpec& Spec) override;
  QString SaveFileName(const TFileDialogSpec& Spec) override;
  void ShowLatestChanges() override;
  std::unique_ptr<TProgressBox> StartProgress(const QString& Label, int Total) override;
  TCursorShape Cursor() const override { return Shape; }
  void SetCursor(TCursorShape NewShape) override;

 private:
  TCursorShape Shape = TCursorShape::Default;
};

// "Description|*.EXT|..." as Qt name filters that match the extension in any capitals.
QStringList QtNameFilters(const QString& Filter);
// The file dialog a spec asks for, not yet shown.
std::unique_ptr<QFileDialog> MakeFileDialog(const TFileDialogSpec& Spec, QFileDialog::AcceptMode Mode);
