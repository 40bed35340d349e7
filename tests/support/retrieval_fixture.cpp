/*
 * Records what the retrieval asks of its owner and puts items into the outline for tests to
 * retrieve. AddItem and AddFolder go through Place, and the pointers they return are what Retrieve
 * and LineOf take.
 */
#include "retrieval_fixture.h"

#include "cache/cacheindex.h"

TRecordingOwner::TRecordingOwner() {
  QObject::connect(&Status, &TOutlineStatus::CloseRequested, [this] {
    ++ReallyCloses;
    // A close request ends the scheduler, so nothing is scheduled after it.
    Retrieval.DestroyScheduler();
  });
  QObject::connect(&Status, &TOutlineStatus::DataWindowsRefreshRequested,
                   [this](TmyOutlineItem* Item) { Refreshed.push_back(Item); });
  QObject::connect(&Retrieval, &TAutoRetrieval::RetrieveAllEnabledChanged,
                   [this](bool Enabled) { UpdateBtnStates.push_back(Enabled); });
}

TmyOutlineItem* RetrievalTest::Place(std::unique_ptr<TmyOutlineItem> Item, int Parent) {
  DrawCacheID(Item.get());
  // The outline takes over the item, so the plain pointer is kept before the move.
  TmyOutlineItem* placed = Item.get();
  const int line = Owner.Document.Outline1.Add(0, placed->Title, std::move(Item));
  if (Parent != 0) Owner.Document.Outline1.MoveTo(line, Parent, TMoveMode::AddChild);
  return placed;
}

TmyOutlineItem* RetrievalTest::AddItem(const QString& Path, int Parent) {
  auto item = std::make_unique<TmyKestrineItem>(&Owner.Status);
  item->Path = Path;
  return Place(std::move(item), Parent);
}

TmyOutlineItem* RetrievalTest::AddFolder(int Parent) {
  return Place(std::make_unique<TmyFolderItem>(&Owner.Status), Parent);
}

int RetrievalTest::LineOf(const TmyOutlineItem* Item) const {
  return Owner.Document.Outline1.IndexOf(Item);
}

void RetrievalTest::Retrieve(TmyOutlineItem* Item) {
  RetrieveItem(Item);
  // A failed assertion leaves only this helper; the test that called it goes on.
  ASSERT_TRUE(WaitFor([Item] { return !Item->Retrieving; }));
}
