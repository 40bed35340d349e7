#pragma once
// The spinning eyes of the retrieval status: 16 x 16 faces on grey. Frame 0 rests with the pupils at the
// bottom, frames 1 to 4 look lower right, lower left, upper left and upper right, -1 is the sleepy face.
#include <QPixmap>

// A null pixmap for any other frame.
QPixmap EyesPicture(int Frame);
