#pragma once
// The splash window shown while the program starts.
#include <QWidget>

class TAlphaSplash : public QWidget {
  Q_OBJECT
 public:
  explicit TAlphaSplash(QWidget* Parent = nullptr);
};
