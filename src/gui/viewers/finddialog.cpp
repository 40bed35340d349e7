/*
 * Joins a text field to a button that fires a signal: the dialog does no searching itself, and
 * whoever connects to Find reads FindText and looks for it. The button is enabled only while the
 * field holds text.
 */
#include "viewers/finddialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "viewers/named.h"

TFindDialog::TFindDialog(QWidget* Parent) : QDialog(Parent) {
  setObjectName("FindDialog1");
  setWindowTitle("Find");
  auto* row = new QHBoxLayout(this);
  auto* label = new QLabel("Fi&nd what:", this);
  FindEdit = Named(new QLineEdit(this), "FindEdit");
  label->setBuddy(FindEdit);
  row->addWidget(label);
  row->addWidget(FindEdit, 1);
  auto* buttons = new QVBoxLayout();
  FindNextBtn = Named(new QPushButton("&Find Next", this), "FindNextBtn");
  FindNextBtn->setDefault(true);
  // The field starts empty and textChanged has not fired yet, so the button must be disabled by
  // hand.
  FindNextBtn->setEnabled(false);
  CancelBtn = Named(new QPushButton("Cancel", this), "CancelBtn");
  buttons->addWidget(FindNextBtn);
  buttons->addWidget(CancelBtn);
  buttons->addStretch();
  row->addLayout(buttons);
  // Nothing to find, nothing to search for.
  connect(FindEdit, &QLineEdit::textChanged, this,
          [this](const QString& Text) { FindNextBtn->setEnabled(!Text.isEmpty()); });
  // Chained signal to signal, so pressing the button does not close the dialog.
  connect(FindNextBtn, &QPushButton::clicked, this, &TFindDialog::Find);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

QString TFindDialog::FindText() const {
  return FindEdit->text();
}

// Setting a different text emits textChanged, which also updates the button.
void TFindDialog::SetFindText(const QString& Text) {
  FindEdit->setText(Text);
}
