/*
 * Shows how a page or feed differs from an earlier copy and steps through the differences.
 * ShowChanges picks the earlier copy and has it compared; ShowDiff writes the result into the
 * memo, either as one marked text or, through TFeedListing, as a list of entries. Both ways leave
 * Regions holding document positions, which the two change buttons search from the cursor and
 * SelectRegion turns into a selection. Regions and the memo's document must therefore be replaced
 * together.
 */
#include "viewers/changesview.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "app/dialogs.h"
#include "cache/cacheindex.h"
#include "cache/keptcopies.h"
#include "model/kestitem.h"

namespace {

// Each list of a feed's entries stops here; a feed that was replaced whole has thousands.
constexpr size_t ShownEntries = 500;

QTextCharFormat MarkFormat(TDiffKind Kind) {
  QTextCharFormat format;
  // The strike and the underline say it without colour.
  if (Kind == TDiffKind::Deleted) {
    format.setFontStrikeOut(true);
    format.setForeground(QColor(160, 0, 0));
    format.setBackground(QColor(255, 220, 220));
  } else {
    format.setFontUnderline(true);
    format.setForeground(QColor(0, 110, 0));
    format.setBackground(QColor(215, 255, 215));
  }
  return format;
}

// Marked words of one kind with only white space between them, as one stretch of the text.
std::vector<TDiffSpan> MarkedRuns(const TWordDiff& Diff) {
  std::vector<TDiffSpan> runs;
  for (const TDiffSpan& mark : Diff.Marks) {
    if (!runs.empty() && runs.back().Kind == mark.Kind) {
      TDiffSpan& run = runs.back();
      const QStringView gap =
          QStringView(Diff.Text).sliced(run.Start + run.Length, mark.Start - run.Start - run.Length);
      if (std::all_of(gap.begin(), gap.end(), [](QChar C) { return C.isSpace(); })) {
        run.Length = mark.Start + mark.Length - run.Start;
        continue;
      }
    }
    runs.push_back(mark);
  }
  return runs;
}

// Writes the whole of Diff.Text, alternating plain stretches and marked runs; at is the end of
// what has been written. As nothing is added or left out, offsets into Diff.Text are also document
// positions when the document starts empty, which ShowDiff counts on.
void InsertDiff(QTextCursor& Cursor, const TWordDiff& Diff) {
  const QTextCharFormat plain;
  qsizetype at = 0;
  for (const TDiffSpan& run : MarkedRuns(Diff)) {
    Cursor.insertText(Diff.Text.mid(at, run.Start - at), plain);
    Cursor.insertText(Diff.Text.mid(run.Start, run.Length), MarkFormat(run.Kind));
    at = run.Start + run.Length;
  }
  Cursor.insertText(Diff.Text.mid(at), plain);
}

// The text is built apart from the control and handed over whole: laid out as it grows, a page of a few
// thousand changes took a minute.
class TMemoText {
 public:
  // The document is a child of AMemo, which both keeps it from leaking and lets a later TMemoText
  // recognise it as one made here. Undo is off, since keeping steps for a text that is only shown
  // would cost memory.
  explicit TMemoText(QTextEdit* AMemo) : Memo(AMemo), Document(new QTextDocument(AMemo)), Cursor(Document) {
    Document->setDefaultFont(Memo->font());
    Document->setUndoRedoEnabled(false);
    Cursor.beginEditBlock();
  }
  ~TMemoText() {
    Cursor.endEditBlock();
    // The control frees its first document itself; the ones made here are ours to free.
    QTextDocument* previous = Memo->document();
    const bool ours = previous->parent() == Memo;
    // Until this line the memo shows its old text, so the new one appears only when the object
    // goes out of scope. The old document may be deleted only after the control has let go of it.
    Memo->setDocument(Document);
    if (ours) delete previous;
    Memo->moveCursor(QTextCursor::Start);
  }
  TMemoText(const TMemoText&) = delete;
  TMemoText& operator=(const TMemoText&) = delete;

  QTextEdit* Memo;
  QTextDocument* Document;
  QTextCursor Cursor;
};

// Where a feed's link leads, against the feed's own address; none for a target no link in a page should
// send the browser to (a script, a local file).
QString LinkTarget(const QString& Link, const QString& FeedAddress) {
  // A relative link takes its scheme and host from the feed's address; with no such address it has
  // no scheme and is refused below. An empty link would resolve to the feed itself, so it is
  // tested separately. QUrl gives the scheme in lower case, so capitals in the link do not matter.
  const QUrl url = QUrl(FeedAddress).resolved(QUrl(Link.trimmed()));
  if (Link.trimmed().isEmpty() || !url.isValid() || (url.scheme() != "http" && url.scheme() != "https"))
    return {};
  return url.toString(QUrl::FullyEncoded);
}

// One entry a line: the new ones with their titles as links, then the changed ones (the title that was,
// struck through, and the text word by word), then the gone ones struck through. Each entry is a change
// that Next Change selects.
class TFeedListing {
 public:
  TFeedListing(QTextEdit* Memo, const QString& AFeedAddress) : Text(Memo), FeedAddress(AFeedAddress) {
    Heading.setFontWeight(QFont::Bold);
  }

  // Good for one call, as Regions is moved out. The listing reaches the memo only when this
  // object, and with it Text, is destroyed.
  std::vector<TDiffSpan> List(const TFeedChanges& Changes) {
    if (Changes.Count() == 0) Text.Cursor.insertText(QStringLiteral("No entry is new, changed or gone."));
    Section("New entries", Changes.Added.size(),
            [&](size_t I) { Entry(Changes.Added[I], TDiffKind::Inserted); });
    Section("Changed entries", Changes.Changed.size(), [&](size_t I) { Changed(Changes.Changed[I]); });
    Section("Gone entries", Changes.Gone.size(),
            [&](size_t I) { Entry(Changes.Gone[I], TDiffKind::Deleted); });
    return std::move(Regions);
  }

 private:
  template <typename TShow>
  void Section(const char* Name, size_t Count, TShow Show) {
    if (Count == 0) return;
    QTextCursor& cursor = Text.Cursor;
    // The first section written starts on the document's own first line; without the test an empty
    // line would stand above it.
    if (!cursor.atStart()) cursor.insertBlock();
    cursor.insertText(QString::fromLatin1(Name), Heading);
    for (size_t i = 0; i < std::min(Count, ShownEntries); ++i) {
      cursor.insertBlock();
      const qsizetype start = cursor.position();
      Show(i);
      // Positions are read from the cursor before and after Show, so an entry that takes several
      // lines is still one region. The kind given here is a filler: stepping reads only Start and
      // Length.
      Regions.push_back({start, cursor.position() - start, TDiffKind::Inserted});
    }
    // With 502 entries the section ends in "... and 2 more". That line gets no region, so the
    // change buttons pass over it.
    if (Count > ShownEntries) {
      cursor.insertBlock();
      cursor.insertText(QStringLiteral("... and %1 more").arg(Count - ShownEntries), QTextCharFormat());
    }
  }

  void Title(const TFeedEntry& Entry, const QTextCharFormat& Format) {
    const QString title = !Entry.Title.isEmpty()  ? Entry.Title
                          : !Entry.Link.isEmpty() ? Entry.Link
                                                  : QStringLiteral("(untitled)");
    // A link's look is laid over the given format, so a gone entry keeps its strike and background
    // but takes the link colour. A title whose link was refused stays plain text in that format.
    QTextCharFormat format = Format;
    if (const QString target = LinkTarget(Entry.Link, FeedAddress); !target.isEmpty()) {
      format.setAnchor(true);
      format.setAnchorHref(target);
      format.setFontUnderline(true);
      format.setForeground(Text.Memo->palette().link());
    }
    Text.Cursor.insertText(title, format);
  }

  void Entry(const TFeedEntry& Entry, TDiffKind Kind) {
    Title(Entry, Kind == TDiffKind::Deleted ? MarkFormat(Kind) : QTextCharFormat());
  }

  void Changed(const TFeedChange& Change) {
    Title(Change.New, QTextCharFormat());
    if (Change.Old.Title != Change.New.Title) {
      Text.Cursor.insertText(QStringLiteral("  was: "), QTextCharFormat());
      Text.Cursor.insertText(Change.Old.Title, MarkFormat(TDiffKind::Deleted));
    }
    // When only the title differs, the entry ends after its first line.
    if (Change.Old.Text == Change.New.Text) return;
    Text.Cursor.insertBlock();
    InsertDiff(Text.Cursor, WordDiff(Change.Old.Text, Change.New.Text));
  }

  TMemoText Text;
  QString FeedAddress;
  QTextCharFormat Heading;
  std::vector<TDiffSpan> Regions;
};

QPushButton* ChangeButton(QWidget* Parent, const QString& Text, const char* Name, const QKeySequence& Key) {
  auto* button = new QPushButton(Text, Parent);
  button->setObjectName(QLatin1String(Name));
  // The keys reach the button from anywhere in the view, and only there.
  auto* action = new QAction(button);
  // The action belongs to the button but is added to Parent, whose children then share the key. It
  // goes through click(), which does nothing on a disabled button, so the key is dead whenever the
  // button is.
  action->setShortcut(Key);
  action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  Parent->addAction(action);
  QObject::connect(action, &QAction::triggered, button, &QPushButton::click);
  return button;
}

}  // namespace

TChangesView::TChangesView(QWidget* Parent) : QWidget(Parent) {
  setObjectName("ChangesView");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* tools = new QHBoxLayout;
  ChangesSummary = new QLabel(this);
  ChangesSummary->setObjectName("ChangesSummary");
  ChangesSummary->setTextFormat(Qt::PlainText);
  PrevChangeBtn =
      ChangeButton(this, "&Previous Change", "PrevChangeBtn", QKeySequence(Qt::SHIFT | Qt::Key_F3));
  NextChangeBtn = ChangeButton(this, "&Next Change", "NextChangeBtn", QKeySequence(Qt::Key_F3));
  connect(PrevChangeBtn, &QPushButton::clicked, this, [this] { PrevChangeBtnClick(); });
  connect(NextChangeBtn, &QPushButton::clicked, this, [this] { NextChangeBtnClick(); });
  tools->addWidget(ChangesSummary, 1);
  tools->addWidget(PrevChangeBtn);
  tools->addWidget(NextChangeBtn);
  layout->addLayout(tools);
  ChangesMemo = new QTextBrowser(this);
  ChangesMemo->setObjectName("ChangesMemo");
  // A feed's links open in the browser, never in the view.
  ChangesMemo->setOpenLinks(false);
  connect(ChangesMemo, &QTextBrowser::anchorClicked, this, [this](const QUrl& Url) {
    THourGlass hourGlass;
    BrowserLink.SendAddressToBrowser(Url.toString(QUrl::FullyEncoded));
  });
  ChangesMemo->setFont(QFont("Courier New", 9));
  layout->addWidget(ChangesMemo, 1);
}

// Item must not be null. Without a usable earlier copy, earlier stays empty and problem says why:
// none was found, or the one found could not be read. In the second case the copy's date is still
// passed on.
void TChangesView::ShowChanges(const TmyOutlineItem* Item, TDateTime SeenBefore) {
  std::optional<QByteArray> earlier;
  QString problem = QStringLiteral("none is kept");
  TDateTime earlierChanged = Never;
  if (const std::optional<TKeptCopy> copy = CopyToCompare(Item->CacheID, SeenBefore)) {
    TKeptRead read = ReadKeptCopy(*copy);
    earlierChanged = copy->Changed;
    if (read.Problem.isEmpty())
      earlier = std::move(read.Data);
    else
      problem = QStringLiteral("the copy of %1: %2").arg(DateTimeToText(copy->Changed), read.Problem);
  }
  const TCompareRules rules = Cache ? Cache->Rules.Get(Item->CacheID) : TCompareRules();
  // Only the first DataSize bytes of Data are compared. Links are read against RetrievedFrom where
  // it is set, else against Path.
  ShowDiff(ChangesText(earlier, problem, earlierChanged, Item->Data.left(Item->DataSize), rules),
           Item->RetrievedFrom.isEmpty() ? Item->Path : Item->RetrievedFrom);
}

void TChangesView::ShowDiff(const TChangesText& Text, const QString& Address) {
  ChangesSummary->setText(Text.Summary);
  if (Text.Feed) {
    // The temporary listing dies at the end of this statement, and that is what puts its text into
    // the memo; Regions already holds the positions by then.
    Regions = TFeedListing(ChangesMemo, Address).List(*Text.Feed);
  } else {
    TMemoText memo(ChangesMemo);
    InsertDiff(memo.Cursor, Text.Diff);
    Regions = Text.Diff.Regions;
  }
  NextChangeBtn->setEnabled(!Regions.empty());
  PrevChangeBtn->setEnabled(!Regions.empty());
}

void TChangesView::NextChangeBtnClick() {
  if (Regions.empty()) return;
  const QTextCursor cursor = ChangesMemo->textCursor();
  // With a selection, the search starts past that change; with a bare cursor, one position
  // earlier, so a change right at the cursor counts. After loading, the cursor is at 0 and from is
  // -1, which finds a change at 0. With changes at 0, 40 and 90, having 40 selected leads to 90,
  // and 90 wraps round to 0.
  const qsizetype from = cursor.hasSelection() ? cursor.selectionStart() : cursor.position() - 1;
  const auto next =
      std::find_if(Regions.begin(), Regions.end(), [&](const TDiffSpan& R) { return R.Start > from; });
  SelectRegion(next == Regions.end() ? 0 : static_cast<size_t>(next - Regions.begin()));
}

void TChangesView::PrevChangeBtnClick() {
  if (Regions.empty()) return;
  const qsizetype from = ChangesMemo->textCursor().selectionStart();
  const auto before =
      std::find_if(Regions.rbegin(), Regions.rend(), [&](const TDiffSpan& R) { return R.Start < from; });
  // Turns the reverse iterator into a forward index: of three regions, a hit on the middle one
  // gives rend - before = 2, so index 1. With nothing before the cursor, the search wraps to the
  // last region.
  SelectRegion(before == Regions.rend() ? Regions.size() - 1
                                        : static_cast<size_t>(Regions.rend() - before) - 1);
}

// Index must be below Regions.size(); the callers return early when there are none. Start is set
// as the anchor, so the next search from selectionStart() begins at this change.
void TChangesView::SelectRegion(size_t Index) {
  const TDiffSpan& region = Regions[Index];
  QTextCursor cursor(ChangesMemo->document());
  cursor.setPosition(static_cast<int>(region.Start));
  cursor.setPosition(static_cast<int>(region.Start + region.Length), QTextCursor::KeepAnchor);
  ChangesMemo->setTextCursor(cursor);
  ChangesMemo->setFocus();
}
