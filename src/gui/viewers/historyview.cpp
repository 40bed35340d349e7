/*
 * Fills a list with the copies of one page, counts the changed words between neighbouring copies
 * on a worker, and compares the selected copies on another. ShowHistory starts it all: it takes
 * over the item's data, builds the rows, starts the count and selects the first row, which starts
 * a comparison. A row number is the index into Copies, Uncounted and the list alike, so these must
 * stay in the same order. Results come back through the two watchers to the view's own thread,
 * where the rows and the flags are changed.
 */
#include "viewers/historyview.h"

#include <QHeaderView>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

#include "cache/cachefile.h"
#include "cache/keptcopies.h"
#include "model/kestitem.h"
#include "viewers/changesview.h"
#include "viewers/historystrip.h"
#include "viewers/named.h"

namespace {

constexpr int StripHeight = 28;

// A copy as a worker reads it: the current one from memory, the others from their files. Largest is
// the largest cache file, read on the main thread where the settings live.
TKeptRead ReadCopy(const THistoryCopy& Copy, const QByteArray& Current, qint64 Largest) {
  // The order of the tests matters: the current copy needs no file, and a copy with a known
  // problem is not read again but answers with that problem.
  if (Copy.Current) return {Current, {}};
  if (!Copy.Problem.isEmpty()) return {{}, Copy.Problem};
  return ReadKeptCopy(TKeptCopy{Copy.Changed, Copy.Size, Copy.FileName}, Largest);
}

// A row is counted against the row below it, so the last row never needs a count. Neither does one
// that has its words already, or one of a pair where either copy has a problem.
bool NeedsCount(const std::vector<THistoryCopy>& Copies, size_t Row) {
  return Row + 1 < Copies.size() && !Copies[Row].Words && Copies[Row].Problem.isEmpty() &&
         Copies[Row + 1].Problem.isEmpty();
}

// Each copy is read once, and two at most are held at a time: ten copies of 2 MB cost the memory of two.
void CountWords(QPromise<TCopyCount>& Promise, const std::vector<THistoryCopy>& Copies,
                const std::vector<bool>& Uncounted, const QByteArray& Current, qint64 Largest) {
  // With rows 0, 1 and 2 to count, rows 0 and 1 are read for the first count. The text of row 1 is
  // then moved here, so that the second count reads row 2 alone.
  std::optional<QString> newer;  // the text of this row, when the pair below it was counted
  for (size_t row = 0; row + 1 < Copies.size(); ++row) {
    if (Promise.isCanceled()) return;
    if (!Uncounted[row]) {
      // The text held belongs to this row, and the next row must not be compared with it as if it
      // were its own.
      newer.reset();
      continue;
    }
    if (!newer) {
      const TKeptRead read = ReadCopy(Copies[row], Current, Largest);
      if (!read.Problem.isEmpty()) {
        Promise.addResult(TCopyCount{row, {}, read.Problem});
        continue;
      }
      newer = ComparedText(read.Data);
    }
    const TKeptRead older = ReadCopy(Copies[row + 1], Current, Largest);
    if (!older.Problem.isEmpty()) {
      // The fault is reported on the row below, whose copy failed. This row gets no result, and
      // CountingDone clears its "counting..." text.
      Promise.addResult(TCopyCount{row + 1, {}, older.Problem});
      newer.reset();
      continue;
    }
    QString olderText = ComparedText(older.Data);
    Promise.addResult(TCopyCount{row, WordsChanged(olderText, *newer), {}});
    newer = std::move(olderText);
  }
}

// A comparison that is its line of words alone.
TChangesText Saying(const QString& Summary) {
  TChangesText text;
  text.Summary = Summary;
  return text;
}

QString CannotCompare(const THistoryCopy& Copy, const QString& Problem) {
  return "The copy of " + DateTimeToText(Copy.Changed) + " cannot be compared: " + Problem + ".";
}

// Runs on a worker, so whatever goes wrong comes back as a summary to show. Without an older copy
// the text of the newer one takes the place of a diff.
TChangesText DiffOfCopies(const THistoryCopy& Newer, const std::optional<THistoryCopy>& Older,
                          const QByteArray& Current, qint64 Largest) {
  const TKeptRead newer = ReadCopy(Newer, Current, Largest);
  if (!newer.Problem.isEmpty()) return Saying(CannotCompare(Newer, newer.Problem));
  if (!Older) {
    TChangesText text = Saying(QStringLiteral("No copy before this one is kept; this is its text."));
    text.Diff.Text = ComparedText(newer.Data);
    return text;
  }
  const TKeptRead older = ReadCopy(*Older, Current, Largest);
  if (!older.Problem.isEmpty()) return Saying(CannotCompare(*Older, older.Problem));
  return CopiesText(older.Data, Older->Changed, newer.Data, Newer.Changed);
}

}  // namespace

THistoryView::THistoryView(QWidget* Parent) : QWidget(Parent) {
  setObjectName("HistoryView");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* splitter = new QSplitter(Qt::Vertical, this);
  auto* top = new QWidget(splitter);
  auto* topLayout = new QVBoxLayout(top);
  topLayout->setContentsMargins(2, 2, 2, 0);
  HistoryStrip = Named(new THistoryStrip(StripHeight, top), "HistoryStrip");
  CopyList = Named(new QTreeWidget(top), "CopyList");
  CopyList->setRootIsDecorated(false);
  CopyList->setUniformRowHeights(true);
  CopyList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  CopyList->setHeaderLabels({"Changed", "Size", "Words changed", "Note"});
  CopyList->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  topLayout->addWidget(HistoryStrip);
  topLayout->addWidget(CopyList, 1);
  CopyChanges = new TChangesView(splitter);
  CopyChanges->setObjectName("CopyChanges");
  splitter->addWidget(top);
  splitter->addWidget(CopyChanges);
  layout->addWidget(splitter);

  connect(CopyList, &QTreeWidget::itemSelectionChanged, this, &THistoryView::SelectionChanged);
  connect(&Counts, &QFutureWatcherBase::resultReadyAt, this, &THistoryView::CountReady);
  connect(&Counts, &QFutureWatcherBase::finished, this, &THistoryView::CountingDone);
  connect(&Comparison, &QFutureWatcherBase::finished, this, &THistoryView::ComparisonDone);
}

// A cancelled count stops when it comes to its next row. A comparison under way runs to its end
// with nobody listening.
THistoryView::~THistoryView() {
  // The workers hold their own copies of what they read; nothing waits for them to end.
  Counts.cancel();
}

void THistoryView::ShowHistory(const TmyOutlineItem* Item) {
  Counts.cancel();
  CacheID = Item->CacheID;
  // The view keeps its own bytes, cut to DataSize, so the workers never go back to the item.
  Current = Item->Data.left(Item->DataSize);
  const std::vector<THistoryLine> lines = ReadHistory(CacheID);
  HistoryStrip->SetHistory(lines);
  Copies = HistoryCopies(CacheID, lines, Item->LastChanged, Item->DataSize);
  Uncounted.assign(Copies.size(), false);
  // This must be settled before the rows are made, since ShowRow reads it to choose between a
  // number, "counting..." and nothing.
  for (size_t row = 0; row < Copies.size(); ++row) Uncounted[row] = NeedsCount(Copies, row);
  Counted.clear();
  {
    // Clearing the list could signal a selection change while the rows are only half built.
    const QSignalBlocker quiet(CopyList);
    CopyList->clear();
    for (size_t row = 0; row < Copies.size(); ++row) {
      auto* line = new QTreeWidgetItem(CopyList);
      line->setTextAlignment(SizeColumn, Qt::AlignRight | Qt::AlignVCenter);
      line->setTextAlignment(WordsColumn, Qt::AlignRight | Qt::AlignVCenter);
      ShowRow(row);
    }
  }
  // The flag is set before the future, because an empty future counts as finished and CountingDone
  // must then do nothing. Setting a new future also drops the old one's pending results, which
  // would otherwise land on rows of the new list.
  CountingNow = std::find(Uncounted.begin(), Uncounted.end(), true) != Uncounted.end();
  Counts.setFuture(CountingNow ? QtConcurrent::run(CountWords, Copies, Uncounted, Current, LargestCacheFile())
                               : QFuture<TCopyCount>());
  // The latest change, to begin with.
  CopyList->setCurrentItem(CopyList->topLevelItem(0));
}

void THistoryView::ShowRow(size_t Row) {
  QTreeWidgetItem* line = CopyList->topLevelItem(static_cast<int>(Row));
  const THistoryCopy& copy = Copies[Row];
  line->setText(ChangedColumn, DateTimeToText(copy.Changed) + (copy.Current ? " (current)" : ""));
  line->setText(SizeColumn, QString::number(copy.Size));
  line->setText(WordsColumn, copy.Words       ? QString::number(*copy.Words)
                             : Uncounted[Row] ? QStringLiteral("counting...")
                                              : QString());
  line->setText(NoteColumn, copy.Problem.isEmpty() ? QString() : "Cannot be compared: " + copy.Problem);
}

// A result carries either words or a problem. Both settle the row, but only words are remembered
// for the record.
void THistoryView::CountReady(int Index) {
  const TCopyCount count = Counts.resultAt(Index);
  THistoryCopy& copy = Copies[count.Row];
  if (count.Words) {
    copy.Words = count.Words;
    Counted.push_back(count.Row);
  }
  if (!count.Problem.isEmpty()) copy.Problem = count.Problem;
  Uncounted[count.Row] = false;
  ShowRow(count.Row);
}

void THistoryView::CountingDone() {
  if (!CountingNow) return;
  CountingNow = false;
  std::vector<std::pair<TDateTime, qint64>> words;
  // Only copies with a Recorded time can be put on record, as that time is what the words are
  // filed under.
  for (const size_t row : Counted)
    if (Copies[row].Recorded) words.emplace_back(*Copies[row].Recorded, *Copies[row].Words);
  Counted.clear();
  for (size_t row = 0; row < Copies.size(); ++row) {
    // Rows still waiting here had a neighbour that could not be read, so no number will come for
    // them.
    if (!Uncounted[row]) continue;
    Uncounted[row] = false;
    ShowRow(row);
  }
  NoteHistoryWords(CacheID, words);
}

void THistoryView::SelectionChanged() {
  std::vector<size_t> rows;
  for (QTreeWidgetItem* line : CopyList->selectedItems())
    rows.push_back(static_cast<size_t>(CopyList->indexOfTopLevelItem(line)));
  if (rows.empty()) return;
  // The selected items come in no promised order, and the newest copy has the lowest row. Rows 4,
  // 1 and 3 selected give 1 against 4; row 2 alone gives 2 against 3; the last row alone has no
  // older copy.
  std::sort(rows.begin(), rows.end());
  // One copy is compared with the one before it; of more, the newest with the oldest.
  TPair pair{rows.front(), rows.size() > 1 ? std::optional(rows.back()) : std::nullopt};
  if (rows.size() == 1 && rows.front() + 1 < Copies.size()) pair.Older = rows.front() + 1;
  if (ComparingNow) {
    // Only the latest selection is kept, so clicking through many rows during a slow comparison
    // costs one more comparison, not one for each click.
    Waiting = pair;
    return;
  }
  Compare(pair);
}

void THistoryView::Compare(const TPair& Pair) {
  ComparingNow = true;
  CopyChanges->ShowDiff(Saying(QStringLiteral("Comparing...")));
  // The copies are handed over by value, because ShowHistory may replace the list while the worker
  // runs.
  const std::optional<THistoryCopy> older = Pair.Older ? std::optional(Copies[*Pair.Older]) : std::nullopt;
  Comparison.setFuture(
      QtConcurrent::run(DiffOfCopies, Copies[Pair.Newer], older, Current, LargestCacheFile()));
}

void THistoryView::ComparisonDone() {
  ComparingNow = false;
  // A later selection makes this comparison stale.
  if (const std::optional<TPair> waiting = std::exchange(Waiting, std::nullopt)) {
    Compare(*waiting);
    return;
  }
  CopyChanges->ShowDiff(Comparison.result());
}
