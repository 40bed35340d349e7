#include "outline/retrievalnotices.h"

#include <algorithm>

#include "app/outcome.h"
#include "model/kestitem.h"
#include "retrieval/retrieve.h"

namespace {

constexpr qsizetype TitlesNamed = 5;

}  // namespace

QString ChangeNoticeText(const QStringList& Titles) {
  const qsizetype count = Titles.size();
  QString text = QString::number(count) +
                 (count == 1 ? QStringLiteral(" page changed: ") : QStringLiteral(" pages changed: "));
  text += Titles.mid(0, TitlesNamed).join(QStringLiteral(", "));
  if (count > TitlesNamed) text += QStringLiteral(" and %1 more").arg(count - TitlesNamed);
  return text;
}

QString RetrieveAllSummary(int Retrieved, int Changed, int Failed) {
  return QStringLiteral("Retrieved %1: %2 changed, %3 failed").arg(Retrieved).arg(Changed).arg(Failed);
}

void TRetrievalNotices::StartRun(const std::vector<const TmyOutlineItem*>& Items) {
  Pending = {Items.begin(), Items.end()};
  Order.clear();
  for (const TmyOutlineItem* item : Items) Order.emplace(item, Order.size());
  Total = static_cast<int>(Pending.size());
  EndedCount = ChangedCount = FailedCount = 0;
}

void TRetrievalNotices::StopRun() {
  Pending.clear();
  Order.clear();
  Total = 0;
}

QString TRetrievalNotices::Progress() const {
  if (!RunActive()) return {};
  return QStringLiteral("%1 of %2").arg(EndedCount).arg(Total);
}

void TRetrievalNotices::Ended(const TmyOutlineItem& Item, uint32_t Tick) {
  // A page that stored nothing, or whose answer is an error page, is no change to tell of, whatever its
  // flag says.
  const QString failure = RetrievalFailure(&Item);
  if (!failure.isEmpty()) TellBatchLog(Item.Path + ": " + failure);
  if (Item.Changed && failure.isEmpty()) {
    ChangedTitles << Item.Title;
    LastChangeTick = Tick;
  }
  if (Pending.erase(&Item) == 0) return;
  ++EndedCount;
  if (!failure.isEmpty())
    ++FailedCount;
  else if (Item.Changed)
    ++ChangedCount;
}

void TRetrievalNotices::Forget(const TmyOutlineItem* Item) {
  if (Pending.erase(Item) > 0) --Total;
}

std::optional<QString> TRetrievalNotices::FinishRun() {
  if (!RunActive()) return std::nullopt;
  const int neverStarted = static_cast<int>(Pending.size());
  // In the outline's order, as the run took them.
  std::vector<const TmyOutlineItem*> left(Pending.begin(), Pending.end());
  std::sort(left.begin(), left.end(),
            [this](const TmyOutlineItem* A, const TmyOutlineItem* B) { return Order.at(A) < Order.at(B); });
  for (const TmyOutlineItem* item : left)
    TellBatchLog(item->Path + QStringLiteral(": the run ended before this page was retrieved."));
  const QString summary = RetrieveAllSummary(Total, ChangedCount, FailedCount + neverStarted);
  StopRun();
  return summary;
}

std::optional<QString> TRetrievalNotices::TakeChangeNotice(uint32_t Tick, bool AtOnce) {
  if (ChangedTitles.isEmpty()) return std::nullopt;
  if (!AtOnce && static_cast<int32_t>(Tick - LastChangeTick) < static_cast<int32_t>(QuietMilliseconds))
    return std::nullopt;
  const QString text = ChangeNoticeText(ChangedTitles);
  ChangedTitles.clear();
  return text;
}
