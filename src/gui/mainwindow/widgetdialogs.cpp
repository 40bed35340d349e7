#include "mainwindow/widgetdialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QMessageBox>
#include <QSortFilterProxyModel>
#include <algorithm>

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

// Folders and the files the user may run. The dialog's own permission filter cannot say this: asked for
// executables, it hides whatever is readable, and so every folder and every program.
class TExecutablesFilter : public QSortFilterProxyModel {
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;

 protected:
  bool filterAcceptsRow(int Row, const QModelIndex& Parent) const override {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (!files) return true;
    const QFileInfo info = files->fileInfo(files->index(Row, 0, Parent));
    return info.isDir() || info.isExecutable();
  }
};

// Programs here have no extension: the filter lists every name, picked by permission, under the label
// the filter text gives.
void ListExecutables(QFileDialog& Dialog, const QString& Filter) {
  Dialog.setProxyModel(new TExecutablesFilter(&Dialog));
  Dialog.setNameFilter(QStringLiteral("*"));
  const QString label = Filter.section(QLatin1Char('|'), 0, 0);
  if (auto* types = Dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
      types && types->count() > 0)
    types->setItemText(0, label);
}

QString RunFileDialog(const TFileDialogSpec& Spec, QFileDialog::AcceptMode Mode) {
  const std::unique_ptr<QFileDialog> dialog = MakeFileDialog(Spec, Mode);
  if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return {};
  return dialog->selectedFiles().first();
}

constexpr int MinimumBoxWidth = 260;
constexpr int CaptionButtons = 160;  // room the window manager takes for its buttons and the icon

QMessageBox::StandardButton RunBox(QMessageBox::Icon Icon, const QString& Caption, const QString& Text,
                                   QMessageBox::StandardButtons Buttons, QWidget* Parent) {
  QMessageBox box(Icon, Caption, Text, Buttons, Parent);
  // The texts carry titles and addresses, which are never markup, whatever Qt would guess.
  box.setTextFormat(Qt::PlainText);
  // A box as narrow as "Text not found" leaves its caption no room beside the window's own buttons.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    const int wide = std::max(MinimumBoxWidth, box.fontMetrics().horizontalAdvance(Caption) + CaptionButtons);
    grid->addItem(new QSpacerItem(wide, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0,
                  1, grid->columnCount());
  }
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace

std::unique_ptr<QFileDialog> MakeFileDialog(const TFileDialogSpec& Spec, QFileDialog::AcceptMode Mode) {
  auto dialog = std::make_unique<QFileDialog>(QApplication::activeWindow(), Spec.Title, Spec.InitialDir);
  dialog->setAcceptMode(Mode);
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  // The label shows the description as the program words it, not the any-case patterns behind it.
  dialog->setOption(QFileDialog::HideNameFilterDetails);
  dialog->setFileMode(Spec.MustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  if (Spec.ExecutablesOnly)
    ListExecutables(*dialog, Spec.Filter);
  else
    dialog->setNameFilters(QtNameFilters(Spec.Filter));
  if (!Spec.DefaultExt.isEmpty()) dialog->setDefaultSuffix(Spec.DefaultExt);
  if (!Spec.FileName.isEmpty()) dialog->selectFile(Spec.FileName);
  return dialog;
}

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
  RunBox(QMessageBox::NoIcon, Caption, Text, QMessageBox::Ok, nullptr);
}

void TWidgetDialogs::Information(const QString& Text) {
  RunBox(QMessageBox::Information, ApplicationTitle, Text, QMessageBox::Ok, QApplication::activeWindow());
}

TAnswer TWidgetDialogs::ConfirmYesNoCancel(const QString& Text) {
  switch (RunBox(QMessageBox::Question, ApplicationTitle, Text,
                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QApplication::activeWindow())) {
    case QMessageBox::Yes:
      return TAnswer::Yes;
    case QMessageBox::No:
      return TAnswer::No;
    default:
      return TAnswer::Cancel;
  }
}

TAnswer TWidgetDialogs::ConfirmOkCancel(const QString& Text, const QString& Caption) {
  return RunBox(QMessageBox::Question, Caption, Text, QMessageBox::Ok | QMessageBox::Cancel,
                QApplication::activeWindow()) == QMessageBox::Ok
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
