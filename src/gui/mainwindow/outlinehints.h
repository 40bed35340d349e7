#pragma once
// What the outline control offers beyond its rows: the whole title and path of a line as a tool tip,
// the hint an empty outline shows, and the scrolling of a drag that nears an edge.
#include <QString>

class QPainter;
class QPalette;
class QRect;
class TmyOutlineItem;

// The title, and below it the path of a page item, as plain text.
QString LineToolTip(const TmyOutlineItem& Item);

// The hint in the centre of Area, wrapped to fit it.
void DrawEmptyOutlineHint(QPainter& Painter, const QRect& Area, const QPalette& Colours);
inline const QString EmptyOutlineHint = QStringLiteral(
    "The outline is empty.\nImport your bookmarks from the File menu, or create a folder or an item from "
    "the Edit menu.");

// -1 while a drag is within Margin pixels of the top edge, 1 near the bottom, 0 elsewhere.
int DragScrollDirection(int Y, int ViewportHeight, int Margin);
