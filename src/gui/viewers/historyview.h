#pragma once
// The "History" view of the received-data window: when the page changed over the last 90 days; the list
// of its copies, the current one and every kept one, newest first, each with its change time, its size
// and the words that changed from the copy before it; and the word diff of the copies selected, two
// against each other or one against the copy before it. Words are counted and copies compared on worker
// threads that read the copies' files and touch no item, so a large page never holds up the window.
#include <QFutureWatcher>
#include <QWidget>
#include <optional>
#include <vector>

#include "cache/historycopies.h"
#include "compare/changestext.h"

class QTreeWidget;
class TChangesView;
class THistoryStrip;
class TmyOutlineItem;

// What the counting found for one row of the list.
struct TCopyCount {
  size_t Row = 0;
  std::optional<qint64> Words;  // changed from the copy below it
  QString Problem;              // why the row's copy could not be read
};

class THistoryView : public QWidget {
  Q_OBJECT
 public:
  explicit THistoryView(QWidget* Parent = nullptr);
  ~THistoryView() override;

  // The item's current copy must be loaded. The words not yet on record are counted from now on.
  void ShowHistory(const TmyOutlineItem* Item);
  // Whether words are being counted, or copies compared, and their results not yet shown.
  bool Counting() const { return CountingNow; }
  bool Comparing() const { return ComparingNow; }

  enum TColumn { ChangedColumn, SizeColumn, WordsColumn, NoteColumn };

  THistoryStrip* HistoryStrip;
  QTreeWidget* CopyList;
  TChangesView* CopyChanges;

 private:
  // The rows to compare: a newer copy and, unless there is none before it, an older one.
  struct TPair {
    size_t Newer = 0;
    std::optional<size_t> Older;
  };

  void CountReady(int Index);
  void CountingDone();
  void SelectionChanged();
  void Compare(const TPair& Pair);
  void ComparisonDone();
  void ShowRow(size_t Row);

  qint32 CacheID = 0;
  QByteArray Current;
  std::vector<THistoryCopy> Copies;
  std::vector<bool> Uncounted;  // rows whose words the counting is still to give
  std::vector<size_t> Counted;  // rows counted since the list was made, to be put on record
  QFutureWatcher<TCopyCount> Counts;
  QFutureWatcher<TChangesText> Comparison;
  bool CountingNow = false;
  bool ComparingNow = false;
  std::optional<TPair> Waiting;  // selected while a comparison ran
};
