#pragma once
// The latest-changes dialog: what changed in each release, newest first.
#include <QDialog>
#include <QStringList>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The dialog's lines: every release's notes, an empty line after each release but the last.
QStringList LatestChangesLines();

class TTextShow : public QDialog {
  Q_OBJECT
 public:
  explicit TTextShow(QWidget* Parent = nullptr);

  QLabel* Thanks;
  QPlainTextEdit* theMemo;
  QPushButton* OKbtn;

 private:
  void FormCreate();
};
