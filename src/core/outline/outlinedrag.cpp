// Dragging a line within the outline: the drop line that follows the pointer, and the move at the drop.
#include <algorithm>

#include "app/messages.h"
#include "outline/outlinecommands.h"
#include "outline/outlinedocument.h"
#include "outline/outlinerows.h"
#include "outline/outlinestatus.h"
#include "outline/outlineview.h"

namespace {

// Where a drag or drop point stands among the rows.
struct TDropPoint {
  QPoint Clamped;  // never closer than 2 pixels to the top left corner
  int Target = 0;  // the line under the clamped point
  int Half = 0;
  bool InLastRow = false;  // also true below the last row
};

// The probe one row height plus two pixels further down finds a different line unless Target is in
// the last row, because ItemAtPoint answers with the last row's line for points below the rows.
TDropPoint LocateDropPoint(const TOutlineRows& Rows, QPoint Point) {
  TDropPoint p;
  p.Clamped = QPoint(std::max(Point.x(), 2), std::max(Point.y(), 2));
  p.Target = Rows.ItemAtPoint(p.Clamped);
  p.Half = Rows.ItemHeight() / 2;
  p.InLastRow = Rows.ItemAtPoint(p.Clamped + QPoint(0, Rows.ItemHeight() + 2)) == p.Target;
  return p;
}

// The bottom pixel row of the target's row, found by stepping up from Start until another line shows.
int BottomOfTarget(const TOutlineRows& Rows, QPoint Start, int Target) {
  // With 16-pixel rows and a target at y 16 to 31, a start at 20 meets another line at y 15 and
  // gives 15 + 16 = 31.
  for (int i = 1; i <= 1999; ++i)
    if (Rows.ItemAtPoint(QPoint(Start.x(), Start.y() - i)) != Target)
      return Start.y() - i + Rows.ItemHeight();
  return Start.y() + Rows.ItemHeight();
}

// Under the last row ItemAtPoint goes on returning the same line, so there Y is measured against
// Bottom instead of probing half a row down. Elsewhere, for a 16-pixel row at y 16 to 31, y 20
// probes 28 in the same row and is upper, while y 24 probes 32 in the next row and is lower.
bool UpperHalf(const TOutlineRows& Rows, const TDropPoint& P, int Y, int Bottom) {
  if (P.InLastRow) return Bottom - P.Half > Y;
  return Rows.ItemAtPoint(P.Clamped + QPoint(0, P.Half)) == P.Target;
}

}  // namespace

void TOutlineCommands::EndDrag() {
  Guarded("Error in outline mouse-up routine.", [&] {
    // Erased while DropLinePos still holds the line's position; -1 stands for no drop line.
    if (OutlineView && DropLinePos != -1) OutlineView->DrawHilighting(false);
    DropLinePos = -1;
    if (OutlineView && OutlineView->Dragging()) OutlineView->CancelDrag();
  });
}

int TOutlineCommands::BottomDragPosition(const TOutlineRows& Rows, QPoint Point) {
  int bottom = Point.y() + Rows.ItemHeight();
  Guarded("Error in BottomDragPosition",
          [&] { bottom = BottomOfTarget(Rows, Point, LocateDropPoint(Rows, Point).Target); });
  return bottom;
}

// Steps up from the clamped point, where BottomDragPosition starts from the raw one. The value set
// beforehand remains if the search throws.
int TOutlineCommands::BottomDropPosition(const TOutlineRows& Rows, QPoint Point) {
  const TDropPoint p = LocateDropPoint(Rows, Point);
  int bottom = p.Clamped.y() + Rows.ItemHeight();
  Guarded("Error in BottomDropPosition", [&] { bottom = BottomOfTarget(Rows, p.Clamped, p.Target); });
  return bottom;
}

// Finds the edge of the target row on the pointer's side. For a 16-pixel row at y 16 to 31, y 20
// in the upper half walks up to 15 and gives 16; y 28 in the lower half walks down to 32 and gives
// 32.
int TOutlineCommands::UpdateLastDragPosition(const TOutlineRows& Rows, QPoint Point, bool UpperHalf) {
  const TDropPoint p = LocateDropPoint(Rows, Point);
  const int y = p.Clamped.y();
  int position = y;
  Guarded("Error in UpdateLastDragPosition", [&] {
    if (y < p.Half) {
      position = 0;
      return;
    }
    for (int i = 1; i <= Rows.ItemHeight() - 1; ++i) {
      const int probe = UpperHalf ? y - i : y + i;
      if (Rows.ItemAtPoint(QPoint(p.Clamped.x(), probe)) != p.Target) {
        position = UpperHalf ? probe + 1 : probe;
        return;
      }
    }
  });
  return position;
}

void TOutlineCommands::DragOver(const TOutlineRows& Rows, QPoint Point) {
  Guarded("Error in drag-over routine.", [&] {
    const TDropPoint p = LocateDropPoint(Rows, Point);
    int position = 0;
    if (p.InLastRow) {
      const int bottom = BottomDragPosition(Rows, Point);
      position = UpperHalf(Rows, p, Point.y(), bottom) ? bottom - Rows.ItemHeight() + 1 : bottom;
    } else {
      // The bottom is passed as 0 because UpperHalf reads it only for the last row.
      position = UpdateLastDragPosition(Rows, Point, UpperHalf(Rows, p, Point.y(), 0));
    }
    const qint32 previous = DropLinePos;
    // The line is first drawn at the first change of position; until then only the position is kept.
    if (position != previous && previous != -1 && OutlineView) {
      OutlineView->DrawHilighting(false);
      DropLinePos = position;
      OutlineView->DrawHilighting(true);
    }
    DropLinePos = position;
    Guarded("error 25243", [&] {
      if (!Outline1.Data(p.Target)) Status.SetStatusText("ERROR - nil item in dragging");
    });
  });
}

void TOutlineCommands::Drop(const TOutlineRows& Rows, QPoint Point) {
  Guarded("Error somewhere in outline drop.", [&] {
    if (OutlineView && DropLinePos != -1) OutlineView->DrawHilighting(false);
    DropLinePos = -1;
    const TDropPoint p = LocateDropPoint(Rows, Point);
    bool upper = false;
    int destination = 0;
    Guarded("Error dragging", [&] {
      const int bottom = p.InLastRow ? BottomDropPosition(Rows, Point) : 0;
      upper = UpperHalf(Rows, p, Point.y(), bottom);
      destination = upper ? p.Target : p.Target + 1;
    });
    const int selected = Outline1.SelectedItem();
    if (destination == 1) {
      if (selected > 0) {
        Outline1.MoveTo(selected, 1, TMoveMode::Insert);
        Document.SetModified(true);
      }
      return;
    }
    // Still 0 when the calculation above threw, and 0 as well for an outline without lines.
    if (destination <= 0) return;
    Document.SetModified(true);
    // The destination may lie past the end of the tree here, so the move is made relative to
    // Target: into it if it is a folder, otherwise behind the last of its siblings.
    if (p.InLastRow && !upper) {
      Guarded("Error moving outline item. code AA442", [&] {
        const bool folder = Outline1.Data(p.Target) && Outline1.Data(p.Target)->IsFolder;
        Outline1.MoveTo(selected, p.Target, folder ? TMoveMode::AddChild : TMoveMode::Add);
      });
    } else if (Outline1.Data(destination - 1) && Outline1.Data(destination - 1)->IsFolder) {
      Guarded("Error in dropping in folder",
              [&] { Outline1.MoveTo(selected, destination - 1, TMoveMode::AddChild); });
    } else {
      Guarded("Error in dropping next to item",
              [&] { Outline1.MoveTo(selected, destination, TMoveMode::Insert); });
    }
  });
}
