#pragma once
// What the ends of retrievals tell the user beyond the status caption: one desktop notice per batch of
// changed pages (never one per page when many change at once), and the progress and summary of a
// retrieve all.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class TmyOutlineItem;

// "3 pages changed: A, B, C"; past a few titles the rest is counted.
QString ChangeNoticeText(const QStringList& Titles);
// "Retrieved 219: 4 changed, 12 failed"
QString RetrieveAllSummary(int Retrieved, int Changed, int Failed);

class TRetrievalNotices {
 public:
  // A changed page waits this long for others before its notice goes out.
  static constexpr uint32_t QuietMilliseconds = 2000;

  // A retrieve all has queued these page items; a run still going is replaced.
  void StartRun(const std::vector<const TmyOutlineItem*>& Items);
  // Stop all ends the run without a summary: its own caption says what happened.
  void StopRun();
  bool RunActive() const { return Total > 0; }
  // "12 of 219" while a run is on, empty otherwise.
  QString Progress() const;

  // An item's retrieval ended (stopped, failed, refused or stored) at the tick given. One that stored
  // nothing, or a page that is not 2xx, gets its line on standard error in batch mode, counts as failed
  // and is no change for the notice.
  void Ended(const TmyOutlineItem& Item, uint32_t Tick);
  void Forget(const TmyOutlineItem* Item);

  // Asked when nothing is queued or retrieving: the summary of the run that has just ended, if any.
  // Pages of the run that never got under way (the run was stopped first) count as failed, each with
  // its line in batch mode.
  std::optional<QString> FinishRun();
  // The notice of the changes seen since the last one, once they have been quiet long enough or at
  // once; they are forgotten as it is handed out.
  std::optional<QString> TakeChangeNotice(uint32_t Tick, bool AtOnce);

 private:
  std::unordered_set<const TmyOutlineItem*> Pending;        // pages of the run not yet ended
  std::unordered_map<const TmyOutlineItem*, size_t> Order;  // each page's place in the run
  int Total = 0;
  int EndedCount = 0;
  int ChangedCount = 0;
  int FailedCount = 0;
  QStringList ChangedTitles;
  uint32_t LastChangeTick = 0;
};
