#pragma once
// Where a remembered window may go: wholly inside the screen's available area, at any scale.
#include <QRect>

// Window shrunk to fit Available and moved the least so that all of it lies inside. Both are in
// device-independent pixels, as Qt gives widget geometry, so a size saved at one scale is read back
// at another as the same logical size and only the screen's logical size decides what fits.
QRect FitOnScreen(const QRect& Window, const QRect& Available);
