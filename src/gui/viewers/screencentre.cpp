/*
 * Centres a window within the screen area that taskbars and docks leave free.
 */
#include "viewers/screencentre.h"

#include <QScreen>
#include <QWidget>

void CentreOnScreen(QWidget* Window) {
  if (const QScreen* screen = Window->screen())
    Window->move(screen->availableGeometry().center() - Window->rect().center());
}
