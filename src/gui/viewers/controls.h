#pragma once
// What the dialogs share in making and reading their controls.
#include <QSpinBox>

// The widget with its name as objectName, so tests find it by the name the program gives it.
template <typename T>
T* Named(T* Widget, const char* Name) {
  Widget->setObjectName(QLatin1String(Name));
  return Widget;
}

// The value as the spin edit settles it on losing the focus: brought to the nearer bound, and text that
// is no number counts as the lower bound.
inline int SettledValue(const QSpinBox* Spin) {
  bool ok = false;
  const int typed = Spin->cleanText().toInt(&ok);
  return ok ? qBound(Spin->minimum(), typed, Spin->maximum()) : Spin->minimum();
}
