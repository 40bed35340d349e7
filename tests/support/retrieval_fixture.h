#pragma once
// An owner with a running scheduler and page items in its outline, in a test home of its own.
#include <gtest/gtest.h>

#include "app/settings.h"
#include "model/kestitem.h"
#include "retrieval/clientsocket.h"
#include "retrieval/retrieve.h"
#include "retrieval/schedulr.h"
#include "server_fixture.h"
#include "testsupport.h"

class TRecordingOwner : public TFakeOwner {
 public:
  TRecordingOwner();
  int ReallyCloses = 0;
  std::vector<TmyOutlineItem*> Refreshed;
  std::vector<bool> UpdateBtnStates;
};

class RetrievalTest : public ::testing::Test {
 protected:
  RetrievalTest() {
    Settings.MaxRetrievalLevel = 10;
    Owner.Retrieval.CreateScheduler();
  }
  // A test that answers lookups itself leaves the next one to the system's resolver.
  ~RetrievalTest() override { TClientSocket::OverrideLookup(nullptr); }
  // A page item or folder on a new line: the last at the top level, or the last child of line Parent.
  TmyOutlineItem* AddItem(const QString& Path, int Parent = 0);
  TmyOutlineItem* AddFolder(int Parent = 0);
  int LineOf(const TmyOutlineItem* Item) const;
  // Starts the item's retrieval directly and waits for its end.
  void Retrieve(TmyOutlineItem* Item);

  TmyOutlineItem* Place(std::unique_ptr<TmyOutlineItem> Item, int Parent);

  TTestHome Home;
  TRecordingOwner Owner;
};
