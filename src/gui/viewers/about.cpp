/*
 * Builds the about dialog from three stacked pages, with a tab bar below them that chooses the
 * page shown. The constructor makes the pages, the tab bar and the button, connects their signals,
 * and then has FormCreate add the tabs and fill in the texts, so FormCreate relies on the widgets
 * it touches being there already. Tab and page are matched by index alone. A click on the small
 * icon arrives through an event filter, the other clicks through signals.
 */
#include "viewers/about.h"

#include <QEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QVBoxLayout>

#include "app/dialogs.h"
#include "app/settings.h"
#include "startup/startup.h"
#include "viewers/fitsize.h"
#include "viewers/named.h"
#include "viewers/programicon.h"
#include "viewers/screencentre.h"
#include "viewers/symbollegend.h"

namespace {

// A tab's place here is the index of its page in Notebook1, so the names must keep the order in
// which the constructor adds the pages: "QuickTips" is 1, as is the page from CreateQuickTipsPage.
const QStringList PageNames = {"General", "QuickTips", "Feedback/Support"};

QLabel* BoldLabel(const QString& Text, QWidget* Parent, const char* Name) {
  auto* label = Named(new QLabel(Text, Parent), Name);
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  return label;
}

// Put together anew for each box, so the text carries Settings.SupportEmail as it stands when the
// box is made.
QString FeedbackText() {
  return "Found a bug, or have an idea that would make " + ApplicationTitle +
         " better? We would like to hear from you.\n\n"
         "Error messages that ask you to email us: please send the whole text of the message to " +
         Settings.SupportEmail +
         ", together with what you were doing when it appeared. It helps us find and fix the fault.\n\n"
         "Suggestions and questions go to the same address. " +
         ApplicationTitle +
         " is freeware: support is given by email as time allows, and fixes come with the next release.";
}

}  // namespace

QString AuthorCredit() {
  return "Program and icon by the author of " + ApplicationTitle + ".";
}

TAboutBox::TAboutBox(QWidget* Parent) : QDialog(Parent) {
  setObjectName("AboutBox");
  setWindowTitle("About");
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowTitleHint);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, QColor(192, 192, 192));
  setPalette(palette);

  auto* layout = new QVBoxLayout(this);
  Notebook1 = Named(new QStackedWidget(this), "Notebook1");
  // The pages are made without a parent; addWidget gives each to Notebook1, which then owns it.
  Notebook1->addWidget(CreateGeneralPage());
  Notebook1->addWidget(CreateQuickTipsPage());
  Notebook1->addWidget(CreateFeedbackPage());
  TabSet1 = Named(new QTabBar(this), "TabSet1");
  TabSet1->setShape(QTabBar::RoundedSouth);
  OKButton = Named(new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), "OK", this), "OKButton");
  OKButton->setDefault(true);
  layout->addWidget(Notebook1, 1);
  layout->addWidget(TabSet1);
  layout->addWidget(OKButton, 0, Qt::AlignHCenter);
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
  // Connected before the tabs exist: the first addTab makes tab 0 current and so already calls
  // TabSet1Click, which needs Notebook1 to be filled by then.
  connect(TabSet1, &QTabBar::currentChanged, this, &TAboutBox::TabSet1Click);
  connect(History, &QPushButton::clicked, this, &TAboutBox::HistoryClick);
  ProgramIcon->installEventFilter(this);
  FormCreate();
  // The labels have their texts by now, so the layout knows the room it needs. Centring comes
  // last, since a later change of size would put the box off centre.
  FixSizeToFit(this, QSize(367, 279));
  CentreOnScreen(this);
}

// Sets ProgramIcon and History, which the constructor hooks up afterwards. ProductName, Version
// and Comments stay empty until FormCreate.
QWidget* TAboutBox::CreateGeneralPage() {
  auto* page = new QWidget();
  auto* layout = new QVBoxLayout(page);
  ProgramIcon = Named(new QLabel(page), "ProgramIcon");
  ProgramIcon->setPixmap(ProgramIconPicture(16));
  ProgramIcon->setFixedSize(16, 16);
  ProductName = BoldLabel(QString(), page, "ProductName");
  Version = BoldLabel(QString(), page, "Version");
  Comments = BoldLabel(QString(), page, "Comments");
  Comments->setWordWrap(true);
  History = Named(new QPushButton("History", page), "History");
  auto* head = new QHBoxLayout();
  head->addWidget(ProgramIcon);
  head->addWidget(ProductName);
  head->addStretch();
  layout->addLayout(head);
  layout->addWidget(Version);
  layout->addWidget(Comments);
  layout->addStretch();
  layout->addWidget(History, 0, Qt::AlignLeft);
  return page;
}

QWidget* TAboutBox::CreateQuickTipsPage() {
  auto* page = new QWidget();
  auto* layout = new QVBoxLayout(page);
  Label1 = Named(new QLabel("Understanding " + ApplicationTitle + "'s Symbols", page), "Label1");
  Label1->setAlignment(Qt::AlignHCenter);
  NewPicture = Named(new QLabel(page), "new");
  NewPicture->setPixmap(SymbolLegend());
  NewPicture->setAlignment(Qt::AlignCenter);
  layout->addWidget(Label1);
  layout->addWidget(NewPicture, 1);
  return page;
}

QWidget* TAboutBox::CreateFeedbackPage() {
  auto* page = new QWidget();
  auto* layout = new QVBoxLayout(page);
  Memo1 = Named(new QPlainTextEdit(FeedbackText(), page), "Memo1");
  Memo1->setReadOnly(true);
  layout->addWidget(Memo1);
  return page;
}

void TAboutBox::FormCreate() {
  for (const QString& name : PageNames) TabSet1->addTab(name);
  TabSet1->setCurrentIndex(0);
  // Selecting tab 0 when it is current already emits no signal, so the page is also set directly.
  Notebook1->setCurrentIndex(TabSet1->currentIndex());
  Version->setText("version " + ProgramVersionTag);
  ProductName->setText(ApplicationTitle);
  Comments->setText("A freeware tool for automatically checking web pages.");
}

void TAboutBox::TabSet1Click() {
  Notebook1->setCurrentIndex(TabSet1->currentIndex());
}

void TAboutBox::ProgramIconClick() {
  Dialogs().MessageBox(AuthorCredit(), ApplicationTitle);
}

void TAboutBox::HistoryClick() {
  ShowLatestChanges();
}

// A QLabel has no click signal, so the release of a mouse button on the icon stands in for one.
// The event still goes on to the base class and is not swallowed.
bool TAboutBox::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == ProgramIcon && Event->type() == QEvent::MouseButtonRelease) ProgramIconClick();
  return QDialog::eventFilter(Watched, Event);
}
