#pragma once
// The find dialog of the data window: one text to find, searched downwards with matching capitals; the
// direction, match-case and whole-word choices are not offered.
#include <QDialog>

class QLineEdit;
class QPushButton;

class TFindDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TFindDialog(QWidget* Parent = nullptr);

  QString FindText() const;
  void SetFindText(const QString& Text);

  QLineEdit* FindEdit;
  QPushButton* FindNextBtn;
  QPushButton* CancelBtn;

 signals:
  // The user asked for the next occurrence.
  void Find();
};
