#include "mainwindow/widgetdialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

#include "app/settings.h"
#include "viewers/txtshow.h"

namespace {

// Matches the pattern in any capitals: *.PMO becomes *.[pP][mM][oO].
QString AnyCase(const QString& Pattern) {
  QString out;
  for (const QChar c : Pattern)
    out += c.isLetter() ? QStringLiteral("[%1%2]").arg(c.toLower(), c.toUpper()) : QString(c);
  return out;
}

QString RunFileDialog(const TFileDialogSpec& Spec, QFileDialog::AcceptMode Mode) {
  QFileDialog dialog(QApplication::activeWindow(), Spec.Title, Spec.InitialDir);
  dialog.setAcceptMode(Mode);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  // The label shows the description as the program words it, not the any-case patterns behind it.
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setFileMode(Spec.MustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  if (Spec.ExecutablesOnly)
    dialog.setFilter(QDir::AllDirs | QDir::Files | QDir::Executable | QDir::NoDotAndDotDot);
  else
    dialog.setNameFilters(QtNameFilters(Spec.Filter));
  if (!Spec.DefaultExt.isEmpty()) dialog.setDefaultSuffix(Spec.DefaultExt);
  if (!Spec.FileName.isEmpty()) dialog.selectFile(Spec.FileName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

}  // namespace

QStringList QtNameFilters(const QString& Filter) {
  const QStringList parts = Filter.split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns;
    for (const QString& pattern : parts[i + 1].split(QLatin1Char(';')))
      patterns << AnyCase(pattern.trimmed());
    filters << parts[i] + " (" + patterns.join(QLatin1Char(' ')) + ")";
  }
  return filters;
}

void TWidgetDialogs::MessageBox(const QString& Text, const QString& Caption) {
  QMessageBox box(QMessageBox::NoIcon, Caption, Text, QMessageBox::Ok);
  box.exec();
}

void TWidgetDialogs::Information(const QString& Text) {
  QMessageBox::information(QApplication::activeWindow(), ApplicationTitle, Text);
}

TAnswer TWidgetDialogs::ConfirmYesNoCancel(const QString& Text) {
  switch (QMessageBox::question(QApplication::activeWindow(), ApplicationTitle, Text,
                                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes:
      return TAnswer::Yes;
    case QMessageBox::No:
      return TAnswer::No;
    default:
      return TAnswer::Cancel;
  }
}

TAnswer TWidgetDialogs::ConfirmOkCancel(const QString& Text, const QString& Caption) {
  return QMessageBox::question(QApplication::activeWindow(), Caption, Text,
                               QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok
             ? TAnswer::Ok
             : TAnswer::Cancel;
}

QString TWidgetDialogs::OpenFileName(const TFileDialogSpec& Spec) {
  return RunFileDialog(Spec, QFileDialog::AcceptOpen);
}

QString TWidgetDialogs::SaveFileName(const TFileDialogSpec& Spec) {
  return RunFileDialog(Spec, QFileDialog::AcceptSave);
}

void TWidgetDialogs::ShowLatestChanges() {
  TTextShow dialog;
  dialog.exec();
}

void TWidgetDialogs::SetCursor(TCursorShape NewShape) {
  if (Shape != TCursorShape::Default) QApplication::restoreOverrideCursor();
  Shape = NewShape;
  if (Shape == TCursorShape::HourGlass) QApplication::setOverrideCursor(Qt::WaitCursor);
  if (Shape == TCursorShape::Arrow) QApplication::setOverrideCursor(Qt::ArrowCursor);
}
