#pragma once
// The legend of the outline's symbols shown by the about box.
#include <QPixmap>

QPixmap SymbolLegend();
