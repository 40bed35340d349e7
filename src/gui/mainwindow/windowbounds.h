#pragma once
// Where a remembered window may go. The settings hold its place in device pixels, the frame's top left
// and the client's size, so a place means the same spot of the same screen at every scale factor; Qt
// places widgets in device-independent pixels, so both ways go through the screen's ratio.
#include <QMargins>
#include <QRect>

// Window (the frame's top left, the client's size) shrunk and moved the least so that the whole window,
// its Frame included, lies inside Available. An empty Available leaves it as it is.
QRect FitOnScreen(const QRect& Window, const QRect& Available, const QMargins& Frame);

// Between Qt's pixels and the device's on a screen whose top left is Origin (the same in both) and whose
// device pixels are Ratio of Qt's.
QRect ToDevicePixels(const QRect& Logical, QPoint Origin, qreal Ratio);
QRect FromDevicePixels(const QRect& Device, QPoint Origin, qreal Ratio);

// What a window manager's frame takes, in Qt's pixels, while it has not said: a title bar and thin borders.
QMargins GuessedFrame(qreal Ratio);
