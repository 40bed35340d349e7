#pragma once
// Fixed-size windows keep their design size unless their texts need more with the fonts at hand: the
// design's fonts are seldom installed, and their stand-ins run wider.
#include <QSize>

class QWidget;

// Fixes Window's size at Design, grown to what its layout needs to show every text whole.
void FixSizeToFit(QWidget* Window, QSize Design);
