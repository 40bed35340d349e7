// The main window's areas and controls: the top strip with the status caption, the eyes and the
// retrieval buttons, the outline tools on the left, the outline in the middle and the status line.
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include "mainwindow/buttonglyphs.h"
#include "mainwindow/captionpanel.h"
#include "mainwindow/eyespictures.h"
#include "mainwindow/mainform.h"
#include "mainwindow/outlinecontrol.h"
#include "mainwindow/pacedpicture.h"

namespace {

// Neighbouring buttons in a group start 24 pixels apart, one less than this size, so they overlap
// by a pixel: UpdateBtn covers x 5 to 29 and StopAllBtn starts at 29.
constexpr int ButtonSize = 25;

// Hands back the pointer with its own type, so a widget can be created, named and stored in a
// typed member in one expression.
template <typename T>
T* Named(T* Widget, const QString& Name) {
  Widget->setObjectName(Name);
  return Widget;
}

// The size is in pixels rather than points, so the text keeps to the fixed pixel heights of the
// panels whatever the screen's logical DPI.
QFont ArialPixels(int Pixels) {
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(Pixels);
  return font;
}

// Shape is an int because callers combine a frame shape with a shadow, as in QFrame::Panel |
// QFrame::Sunken, which is the form setFrameStyle takes.
QFrame* Panel(QWidget* Parent, const char* Name, int Shape = QFrame::NoFrame) {
  auto* panel = Named(new QFrame(Parent), QLatin1String(Name));
  panel->setFrameStyle(Shape);
  return panel;
}

QToolButton* GlyphButton(QWidget* Parent, const char* Name, TButtonGlyph Glyph, const QString& Hint,
                         QPoint At) {
  auto* button = Named(new QToolButton(Parent), QLatin1String(Name));
  button->setIcon(ButtonGlyph(Glyph));
  button->setIconSize(QSize(18, 18));
  button->setToolTip(Hint);
  // The buttons are placed by hand and belong to no layout, so the parent needs a fixed size large
  // enough to hold them.
  button->setGeometry(At.x(), At.y(), ButtonSize, ButtonSize);
  // A click on a button leaves the keyboard focus where it was, so the outline goes on receiving
  // the arrow keys.
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

// A picture that the window keeps out of sight, for the visible image to show.
QLabel* HiddenPicture(QWidget* Parent, const QString& Name, int Frame) {
  auto* picture = Named(new QLabel(Parent), Name);
  picture->setPixmap(EyesPicture(Frame));
  // The explicit hide matters: without it the label would appear together with its parent.
  picture->hide();
  return picture;
}

}  // namespace

// Builds the widgets from top to bottom, puts them into the layouts and connects the signals last,
// when the members used as senders have been set. Each widget gets a parent, so Qt deletes them
// with the window.
void TForm1::CreateLayout() {
  auto* central = Named(new QWidget(this), QStringLiteral("ClientArea"));
  setCentralWidget(central);
  auto* rows = new QVBoxLayout(central);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);

  StretchyPanel = Panel(central, "StretchyPanel");
  // The two strips inside take 25 + 27 = 52 of these 53 pixels; the stretch at the end of the
  // layout takes the last one. Change the three heights together.
  StretchyPanel->setFixedHeight(53);
  auto* strip = new QVBoxLayout(StretchyPanel);
  strip->setContentsMargins(0, 0, 0, 0);
  strip->setSpacing(0);
  Panel2 = Panel(StretchyPanel, "Panel2", QFrame::Panel | QFrame::Sunken);
  Panel2->setFixedHeight(25);
  auto* captionRow = new QHBoxLayout(Panel2);
  captionRow->setContentsMargins(1, 1, 1, 1);
  captionRow->setSpacing(0);
  Panel1 = Panel(Panel2, "Panel1");
  Panel1->setFixedWidth(28);
  RotatingImage = Named(new TPacedPicture(Panel1), QStringLiteral("RotatingImage"));
  RotatingImage->setGeometry(3, 4, 16, 16);
  RotatingImage->setToolTip(QStringLiteral("The eyes spin while Pagemole accesses the Internet"));
  // The panel gets a function that asks Owner for the text, not the text itself. It captures this,
  // which holds because the panel is a descendant of the form.
  CaptionPanel = Named(new TCaptionPanel([this] { return Owner.CaptionShown(); }, Panel2),
                       QStringLiteral("CaptionPanel"));
  CaptionPanel->setFont(ArialPixels(11));
  CaptionPanel->setToolTip(QStringLiteral("Retrieval Status"));
  captionRow->addWidget(Panel1);
  captionRow->addWidget(CaptionPanel, 1);

  SubCaptionPanel = Panel(StretchyPanel, "SubCaptionPanel");
  SubCaptionPanel->setFixedHeight(27);
  UpdateBtn =
      GlyphButton(SubCaptionPanel, "UpdateBtn", TButtonGlyph::RetrieveAll, "Retrieve all items", {5, 1});
  StopAllBtn =
      GlyphButton(SubCaptionPanel, "StopAllBtn", TButtonGlyph::StopAll, "Stop all retrieving", {29, 1});
  StopAllBtn->setEnabled(false);
  // StopAllBtn ends at x 53, so starting at 61 leaves a gap of 7 pixels between the two groups.
  SendToBrowserBtn = GlyphButton(SubCaptionPanel, "SendToBrowserBtn", TButtonGlyph::SendToBrowser,
                                 "Load item into browser", {61, 1});
  GetFromBrowserBtn = GlyphButton(SubCaptionPanel, "GetFromBrowserBtn", TButtonGlyph::GetFromBrowser,
                                  "Grab item from browser", {85, 1});
  for (int frame = 0; frame < 5; ++frame)
    RotateImages[frame] = HiddenPicture(SubCaptionPanel, QStringLiteral("RotateImage%1").arg(frame), frame);
  // Frame -1 lies outside the 0 to 4 used for the turning eyes and selects the sleepy picture.
  SleepyImage = HiddenPicture(SubCaptionPanel, QStringLiteral("SleepyImage"), -1);
  strip->addWidget(Panel2);
  strip->addWidget(SubCaptionPanel);
  strip->addStretch();

  // Created without a parent; rows->addLayout below adopts it.
  auto* middle = new QHBoxLayout();
  middle->setContentsMargins(0, 0, 0, 0);
  middle->setSpacing(0);
  OutlineToolPanel = Panel(central, "OutlineToolPanel");
  OutlineToolPanel->setFixedWidth(33);
  NewFolderBtn =
      GlyphButton(OutlineToolPanel, "NewFolderBtn", TButtonGlyph::NewFolder, "Add New Folder", {4, 24});
  NewItemBtn = GlyphButton(OutlineToolPanel, "NewItemBtn", TButtonGlyph::NewItem, "Add New Item", {4, 48});
  OutPromoteBtn =
      GlyphButton(OutlineToolPanel, "OutPromoteBtn", TButtonGlyph::MoveOut, "Move item out", {4, 80});
  OutDemoteBtn =
      GlyphButton(OutlineToolPanel, "OutDemoteBtn", TButtonGlyph::MoveIn, "Move item in", {4, 104});
  OutUpBtn = GlyphButton(OutlineToolPanel, "OutUpBtn", TButtonGlyph::MoveUp, "Move item up", {4, 128});
  OutDnBtn = GlyphButton(OutlineToolPanel, "OutDnBtn", TButtonGlyph::MoveDown, "Move item down", {4, 152});
  workArea = Panel(central, "workArea");
  auto* work = new QVBoxLayout(workArea);
  work->setContentsMargins(7, 7, 7, 7);
  // The control names itself and hooks itself into Owner's commands and document in its
  // constructor, so it needs no Named call here.
  OutlineControl = new TOutlineControl(&Owner, workArea);
  OutlineControl->setFont(ArialPixels(12));
  work->addWidget(OutlineControl);
  middle->addWidget(OutlineToolPanel);
  middle->addWidget(workArea, 1);

  StatusPanel = Named(new TCaptionPanel([this] { return Owner.Status.StatusText(); }, central),
                      QStringLiteral("StatusPanel"));
  StatusPanel->setFixedHeight(18);
  StatusPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  StatusPanel->setFont(ArialPixels(11));

  rows->addWidget(StretchyPanel);
  // Only this row has a stretch factor, so it takes the height the fixed rows leave: of 400
  // pixels, 400 - 53 - 18 = 329.
  rows->addLayout(middle, 1);
  rows->addWidget(StatusPanel);

  connect(UpdateBtn, &QToolButton::clicked, this, [this] { UpdateBtnClick(); });
  connect(StopAllBtn, &QToolButton::clicked, this, [this] { StopAllBtnClick(); });
  connect(SendToBrowserBtn, &QToolButton::clicked, this, [this] { SendToBrowserBtnClick(); });
  connect(GetFromBrowserBtn, &QToolButton::clicked, this, [this] { GetFromBrowserBtnClick(); });
  connect(NewFolderBtn, &QToolButton::clicked, this, [this] { NewFolderBtnClick(); });
  connect(NewItemBtn, &QToolButton::clicked, this, [this] { NewItemBtnClick(); });
  connect(OutPromoteBtn, &QToolButton::clicked, this, [this] { OutPromoteBtnClick(); });
  connect(OutDemoteBtn, &QToolButton::clicked, this, [this] { OutDemoteBtnClick(); });
  connect(OutUpBtn, &QToolButton::clicked, this, [this] { OutUpBtnClick(); });
  connect(OutDnBtn, &QToolButton::clicked, this, [this] { OutDnBtnClick(); });
  // The entries are enabled or disabled before the menu appears. The point is already in global
  // coordinates, as popup() expects. OutlinePopupMenu is read when the signal arrives, so
  // CreatePopupMenu has to have run by then, not before this connection.
  connect(OutlineControl, &TOutlineControl::PopupRequested, this, [this](QPoint At) {
    OutlinePopupMenuPopup();
    OutlinePopupMenu->popup(At);
  });
}
