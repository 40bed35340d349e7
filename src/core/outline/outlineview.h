#pragma once
// What the outline commands ask of the widget that shows the outline. The outline control registers
// itself with the commands; without one (tests of the core, batch runs) nothing is drawn and no drag runs.
class TOutlineView {
 public:
  virtual ~TOutlineView() = default;
  // Draws (true) or erases in white (false) the one-pixel drop line at the commands' DropLinePos.
  virtual void DrawHilighting(bool Show) = 0;
  virtual bool Dragging() const = 0;
  virtual void CancelDrag() = 0;
  // The outline's parts are being destroyed and the view must not reach them again.
  virtual void DetachOwner() = 0;
};
