#pragma once
// The sizes the data window draws a picture at, for the entries of its zoom list.
#include <QSize>

// "25%", "50%", "100%", "200%", "400%", "800%".
inline constexpr int GifZoomCount = 6;
inline constexpr int GifZoom100 = 2;

// The picture scaled by the entry's factor, each side rounded to the nearest integer (halves to even);
// then halved on both sides once when the height is above 8000, and once more when the width then is.
// An entry out of range counts as "100%".
QSize GifZoomSize(QSize Picture, int ZoomIndex);
