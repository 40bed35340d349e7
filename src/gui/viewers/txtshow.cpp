/*
 * Shows the release notes in a small dialog with a read-only memo. The notes are a table in the
 * code; LatestChangesLines flattens it into lines, and the dialog's constructor builds the widgets
 * and then has FormCreate put those lines into the memo. The table's order is the order shown, so
 * a new release goes at the top.
 */
#include "viewers/txtshow.h"

#include <QFont>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A release's tag and its notes. The list does not own its strings: the array behind it lives as
// long as the table because the table is initialised in place with braces. A copy of a TRelease
// shares that array, so one built from a temporary must not be kept.
struct TRelease {
  const char* Tag;
  // A comma separates two notes. Literals that follow each other without one are joined into a
  // single note, which is how a long note is spread over two source lines.
  std::initializer_list<const char*> Notes;
};

// Important notes carry their marker in the text.
const TRelease Releases[] = {
    {"A51",
     {"*Much Requested Feature* - Retrieve Until Changed (right-click an item).",
      "Items that fail to retrieve now show a question mark in the outline.",
      "The status line shows the comment of the selected item.", "Faster loading of large outlines."}},
    {"A50", {"Fixed a crash when deleting a folder that was being retrieved."}},
    {"A49",
     {"*Major Feature* - Added batch mode. Run \"pagemole.exe updateall\" to havePagemole launch minimized, "
      "retrieve everything, and quit.",
      "Double-clicking an item can now retrieve it (Options|Preferences|Outline).",
      "Remembers the window position between runs."}},
    {"A48",
     {"*Important Feature* - Passwords for protected pages (edit item, Access tab).",
      "The Delete key deletes the selected item."}},
    {"A47",
     {"*Major Feature* - Proxy server support (see Options|Preferences|Proxies).",
      "Updates open data windows after retrieval (unless unchecked).", "Search in the received data window.",
      "\"Goto Change\" jumps to the first change in a page.",
      "Six item sizes, from Tiny to Gigantic (Options|Preferences|Outline).",
      "Confirmation before deleting items and folders can be switched off."}},
    {"A46", {"Shows GIF pictures in the received data window."}},
    {"A45",
     {"*Important Feature* - Can now ignore changes in page headers (Options|Prefs|Retrieve).",
      "Several items can be retrieved at the same time (Options|Preferences|Retrieve)."}},
    {"A44",
     {"Can now ignore changes in time text (edit item, Changes tab).",
      "Folders can pass their retrieval settings on to their items."}},
    {"A43",
     {"\"Sleepy\" face shows that automatic retrieval is off. (See Help|About|QuickTips.)",
      "Items can be dragged to a new place in the outline.",
      "Stop All also switches automatic retrieval off.", "Fixed the outline lines of collapsed folders."}},
    {"A42",
     {"*Major Feature* - Automatic retrieval at intervals set per item, per folder or for everything.",
      "Plain text view of retrieved pages.", "Right-click menu on outline items.",
      "Items show a red frame until their new data has been seen.",
      "A blue square marks items that changed in their last retrieval.",
      "Outline tools to move items in, out, up and down."}},
    {"A41",
     {"Added this dialog, the \"latest changes\" dialog.", "Load an item into the browser with one click.",
      "Grab the page shown in the browser as a new item."}},
    {"A40",
     {"Renamed file \"kestrine.exe\" back to \"pagemole.exe\".",
      "A startup file can be opened at every start (Options|Preferences|Startup).", "Comments for items."}},
    {"A39",
     {"Import and export of Netscape bookmark files.",
      "The cache keeps the last copy of every page between runs."}},
    {"A38", {"Spinning eyes show when the program is on the Internet."}},
    {"A37",
     {"*Major Feature* - Added the Pagemole file format (*.PMO), which stores more info than *.HTM files."}},
};

}  // namespace

// Each note becomes one line with its release's tag in front, such as "A38 - Spinning eyes show
// when the program is on the Internet."
QStringList LatestChangesLines() {
  QStringList lines;
  for (const TRelease& release : Releases) {
    // Separates the releases: the list is empty only before the first, so no blank line opens the
    // text. A51 has four notes, so the fifth line is blank and A50 starts on the sixth.
    if (!lines.isEmpty()) lines << QString();
    for (const char* note : release.Notes)
      lines << QString::fromLatin1(release.Tag) + " - " + QString::fromUtf8(note);
  }
  return lines;
}

// The widgets have this dialog as parent and are deleted with it. FormCreate comes last because it
// writes to theMemo, which has to exist by then.
TTextShow::TTextShow(QWidget* Parent) : QDialog(Parent) {
  setObjectName("TextShow");
  setWindowTitle("New Features in This Release");
  resize(427, 273);
  auto* layout = new QVBoxLayout(this);
  Thanks = new QLabel("Here are the latest changes:", this);
  Thanks->setObjectName("Thanks");
  Thanks->setAlignment(Qt::AlignHCenter);
  theMemo = new QPlainTextEdit(this);
  theMemo->setObjectName("theMemo");
  theMemo->setReadOnly(true);
  theMemo->setFont(QFont("MS Sans Serif", 8));
  // The scroll bar is shown even when the text fits, so the width left for the text does not
  // depend on its length.
  theMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  OKbtn = new QPushButton("&OK", this);
  OKbtn->setObjectName("OKbtn");
  // Lets the Enter key close the dialog as a click does.
  OKbtn->setDefault(true);
  connect(OKbtn, &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(Thanks);
  layout->addWidget(theMemo);
  layout->addWidget(OKbtn, 0, Qt::AlignHCenter);
  FormCreate();
}

// Replaces the memo's whole text, so a second call would not list the notes twice.
void TTextShow::FormCreate() {
  theMemo->setPlainText(LatestChangesLines().join('\n'));
}
