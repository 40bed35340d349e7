#pragma once
// The owner drawing of the outline rows: tree lines, the state picture with its overlays, and the title.
// Every routine draws on a canvas whose pen, brush and font are as the row starts (window text, window
// colour, the outline's font) and leaves them so.
#include <QHash>
#include <QPalette>
#include <QRect>
#include <QString>
#include <optional>

#include "app/datetime.h"

class QFontMetrics;
class QPainter;
class TOutlineRows;
class TOutlineStatus;
class TOutlineTree;
class TmyOutlineItem;

// The width of each level's column: a line's picture is in the column of its level, its title after it.
inline constexpr int OutlineColumnWidth = 16;

// The height of the state pictures; the main window sets it when it is created.
extern qint16 IconHeight;

// The widths of the titles in the outline's font, each measured once; the owner of the font clears
// them when the font changes.
class TTextWidths {
 public:
  int Of(const QFontMetrics& Metrics, const QString& Text);
  void Clear() { Widths.clear(); }

 private:
  QHash<QString, int> Widths;
};

struct TOutlineCanvas {
  QPainter& Painter;
  QPalette Palette;
  int CharacterHeight;            // the font's size in pixels, not its line spacing
  TTextWidths* Widths = nullptr;  // none: every title is measured as it is drawn
  // While automatic retrieval is on, long overdue items carry the clock mark; the earliest time at
  // which an item drawn without it will need it is noted, so the outline can be drawn again then.
  bool AutoRetrievalOn = false;
  TDateTime Now = 0;
  std::optional<TDateTime> NextOverdue = std::nullopt;
};

// The font's size in pixels at the given dots per inch.
int CharacterHeight(const QFont& Font, int DotsPerInch);

// Draws the row whose rectangle this is; the line is found from the row's top left point.
void Outline1DrawItem(TOutlineStatus& Status, const TOutlineRows& Rows, TOutlineCanvas& Canvas,
                      const QRect& Rect, bool Selected);
void DrawOutline1Tree(TOutlineCanvas& Canvas, const QRect& Rect, const TOutlineTree& Tree, int Index);
void DrawOutline1Image(TOutlineCanvas& Canvas, QRect R, const TOutlineTree& Tree, int Index,
                       const TmyOutlineItem* Item);
// The clock mark of a long overdue item, in the lower right corner of its picture's rectangle.
void DrawOverdueMark(QPainter& Painter, const QRect& Picture);
// R is as wide as the text.
void DrawOutline1Text(TOutlineCanvas& Canvas, const QRect& R, const QString& Text, bool Selected);
// The one-pixel drop line across the outline, black when shown and white when erased.
void DrawHilighting(TOutlineCanvas& Canvas, int DropLinePos, int Width, bool Show);
