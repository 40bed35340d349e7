/*
 * Brings the layout up to date, then fixes each dimension at the larger value.
 */
#include "viewers/fitsize.h"

#include <QLayout>
#include <QWidget>

void FixSizeToFit(QWidget* Window, QSize Design) {
  if (QLayout* layout = Window->layout()) layout->activate();
  Window->setFixedSize(Design.expandedTo(Window->minimumSizeHint()));
}
