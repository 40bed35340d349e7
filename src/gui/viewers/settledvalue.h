#pragma once
// How the dialogs read their spin edits.
#include <QSpinBox>

// The value as the spin edit settles it on losing the focus: brought to the nearer bound, and text that
// is no number counts as the lower bound.
inline int SettledValue(const QSpinBox* Spin) {
  bool ok = false;
  const int typed = Spin->cleanText().toInt(&ok);
  return ok ? qBound(Spin->minimum(), typed, Spin->maximum()) : Spin->minimum();
}
