#pragma once
// Places a window in the middle of its screen.
class QWidget;

void CentreOnScreen(QWidget* Window);
