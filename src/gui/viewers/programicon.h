#pragma once
// The program's icon: a mole peeking out of its hill, drawn at any size.
#include <QPixmap>

QPixmap ProgramIconPicture(int Size = 16);
