#pragma once
// Small pictures kept as rows of characters, one character a pixel, in the 16 colours of the standard
// palette:
//   k black    m maroon   G green  o olive   n navy  p purple   t teal  s silver
//   g grey     r red      l lime   y yellow  b blue  f fuchsia  a aqua  . white
#include <QImage>
#include <initializer_list>

// An indexed image with the 16-colour table. Every row must be as long as the first, and every character
// one of the keys above (std::invalid_argument otherwise).
QImage CharPicture(std::initializer_list<const char*> Rows);
