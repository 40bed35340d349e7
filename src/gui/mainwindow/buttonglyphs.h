#pragma once
// The pictures on the main window's ten buttons, 18 x 18 pixels.
#include <QPixmap>

enum class TButtonGlyph {
  RetrieveAll,     // green circle
  StopAll,         // red stop sign
  SendToBrowser,   // globe with an arrow going in
  GetFromBrowser,  // globe with an arrow coming out
  NewFolder,       // folder with a green plus
  NewItem,         // page with a green plus
  MoveOut,         // arrow left
  MoveIn,          // arrow right
  MoveUp,          // arrow up
  MoveDown,        // arrow down
};

QPixmap ButtonGlyph(TButtonGlyph Glyph);
