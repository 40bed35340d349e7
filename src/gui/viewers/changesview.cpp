#include "viewers/changesview.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>
#include <algorithm>

#include "cache/keptcopies.h"
#include "compare/changestext.h"
#include "model/kestitem.h"

namespace {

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

// Built apart from the control and handed over whole: laid out as it grows, a page of a few thousand
// changes took a minute.
void FillMemo(QTextEdit* Memo, const TWordDiff& Diff) {
  auto* document = new QTextDocument(Memo);
  document->setDefaultFont(Memo->font());
  document->setUndoRedoEnabled(false);
  QTextCursor cursor(document);
  cursor.beginEditBlock();
  const QTextCharFormat plain;
  qsizetype at = 0;
  for (const TDiffSpan& run : MarkedRuns(Diff)) {
    cursor.insertText(Diff.Text.mid(at, run.Start - at), plain);
    cursor.insertText(Diff.Text.mid(run.Start, run.Length), MarkFormat(run.Kind));
    at = run.Start + run.Length;
  }
  cursor.insertText(Diff.Text.mid(at), plain);
  cursor.endEditBlock();
  // The control frees its first document itself; the ones made here are ours to free.
  QTextDocument* previous = Memo->document();
  const bool ours = previous->parent() == Memo;
  Memo->setDocument(document);
  if (ours) delete previous;
  Memo->moveCursor(QTextCursor::Start);
}

QPushButton* ChangeButton(QWidget* Parent, const QString& Text, const char* Name, const QKeySequence& Key) {
  auto* button = new QPushButton(Text, Parent);
  button->setObjectName(QLatin1String(Name));
  // The keys reach the button from anywhere in the view, and only there.
  auto* action = new QAction(button);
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
  ChangesMemo = new QTextEdit(this);
  ChangesMemo->setObjectName("ChangesMemo");
  ChangesMemo->setReadOnly(true);
  ChangesMemo->setFont(QFont("Courier New", 9));
  layout->addWidget(ChangesMemo, 1);
}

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
  const TChangesText text = ChangesText(earlier, problem, earlierChanged, Item->Data.left(Item->DataSize));
  ChangesSummary->setText(text.Summary);
  FillMemo(ChangesMemo, text.Diff);
  Regions = text.Diff.Regions;
  NextChangeBtn->setEnabled(!Regions.empty());
  PrevChangeBtn->setEnabled(!Regions.empty());
}

void TChangesView::NextChangeBtnClick() {
  if (Regions.empty()) return;
  const QTextCursor cursor = ChangesMemo->textCursor();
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
  SelectRegion(before == Regions.rend() ? Regions.size() - 1
                                        : static_cast<size_t>(Regions.rend() - before) - 1);
}

void TChangesView::SelectRegion(size_t Index) {
  const TDiffSpan& region = Regions[Index];
  QTextCursor cursor(ChangesMemo->document());
  cursor.setPosition(static_cast<int>(region.Start));
  cursor.setPosition(static_cast<int>(region.Start + region.Length), QTextCursor::KeepAnchor);
  ChangesMemo->setTextCursor(cursor);
  ChangesMemo->setFocus();
}
