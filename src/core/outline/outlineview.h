#pragma once
// What the editing logic asks of the widget that shows the outline. The outline control registers itself
// with its owner; without one (tests of the core, batch runs) nothing is drawn and no drag runs.
class TOutlineView {
 public:
  virtual ~TOutlineView() = default;
  // Draws (true) or erases in white (false) the one-pixel drop line at the owner's DropLinePos.
  virtual void DrawHilighting(bool Show) = 0;
  virtual bool Dragging() const = 0;
  virtual void CancelDrag() = 0;
  // The owner is being destroyed and the view must not reach it again.
  virtual void DetachOwner() = 0;
};
