/*
 * Lays out a small frameless splash window: a sunken panel holding a raised header with icon and
 * name, and two tips below it. All the work is done in the constructor, and the child widgets are
 * owned through their parents, so the class keeps no pointers to them.
 */
#include "viewers/asplash.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "app/settings.h"
#include "viewers/fitsize.h"
#include "viewers/programicon.h"
#include "viewers/screencentre.h"

namespace {

QPixmap RedDot() {
  QPixmap dot(8, 8);
  // A new pixmap's contents are undefined; without this fill the corners around the circle could
  // show garbage.
  dot.fill(Qt::transparent);
  QPainter painter(&dot);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::red);
  painter.drawEllipse(0, 0, 8, 8);
  return dot;
}

// One row of dot and text. The text takes the spare width, so the dots of several tips line up at
// the left.
QWidget* Tip(const QString& Text, QWidget* Parent) {
  auto* row = new QWidget(Parent);
  auto* layout = new QHBoxLayout(row);
  auto* dot = new QLabel(row);
  dot->setPixmap(RedDot());
  auto* text = new QLabel(Text, row);
  QFont font("MS Sans Serif", 10);
  font.setBold(true);
  text->setFont(font);
  layout->addWidget(dot);
  layout->addWidget(text, 1);
  return row;
}

}  // namespace

TAlphaSplash::TAlphaSplash(QWidget* Parent) : QWidget(Parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
  setObjectName("AlphaSplash");
  QFont font("MS Sans Serif", 8);
  font.setBold(true);
  setFont(font);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, QColor(192, 192, 192));
  setPalette(palette);

  auto* outer = new QVBoxLayout(this);
  // No margins, so the panel's sunken edge is the window's own edge.
  outer->setContentsMargins(0, 0, 0, 0);
  auto* panel = new QFrame(this);
  panel->setObjectName("Panel1");
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panel->setLineWidth(2);
  outer->addWidget(panel);

  auto* layout = new QVBoxLayout(panel);
  auto* head = new QFrame(panel);
  head->setObjectName("HeadPanel");
  head->setFrameStyle(QFrame::Panel | QFrame::Raised);
  auto* headLayout = new QHBoxLayout(head);
  auto* icon = new QLabel(head);
  icon->setObjectName("SplashIcon");
  icon->setPixmap(ProgramIconPicture(17));
  auto* name = new QLabel(ApplicationTitle, head);
  name->setObjectName("SplashName");
  QFont nameFont("Arial", 14);
  nameFont.setBold(true);
  name->setFont(nameFont);
  headLayout->addWidget(icon);
  headLayout->addWidget(name, 1);
  layout->addWidget(head, 0, Qt::AlignHCenter);
  // This stretch and the one after the tips share the spare height equally, which keeps the tips
  // midway between header and bottom.
  layout->addStretch();
  layout->addWidget(Tip("Try right-clicking items.", panel));
  layout->addWidget(Tip("See About... for more info.", panel));
  layout->addStretch();
  // Sizing has to follow the last widget added, and centring has to follow the sizing.
  FixSizeToFit(this, QSize(241, 269));
  CentreOnScreen(this);
}
