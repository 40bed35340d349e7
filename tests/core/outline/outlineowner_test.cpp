#include <gtest/gtest.h>

#include "model/kestitem.h"
#include "testsupport.h"

namespace {
class TEyesOwner : public TFakeOwner {
 public:
  std::vector<int> Shown;

 protected:
  void RotatingImageChanged(int Frame) override { Shown.push_back(Frame); }
};
}  // namespace

TEST(ItemOwner, StatusCaptionGetsALeadingBlank) {
  TTestHome home;
  TFakeOwner owner;
  TmyKestrineItem item(&owner);
  EXPECT_EQ(owner.Caption(), " Ready");
  ShowRetrievalStatus("Connecting to example.org...", &item);
  EXPECT_EQ(owner.Caption(), " Connecting to example.org...");
}

TEST(ItemOwner, StopAllFollowsTheRetrievalLevel) {
  TFakeOwner owner;
  owner.PushFormRetrievalLevel();
  owner.PushFormRetrievalLevel();
  owner.PopFormRetrievalLevel();
  EXPECT_EQ(owner.GetFormRetrievalLevel(), 1);
  EXPECT_EQ(owner.StopAllStates, (std::vector<bool>{true, true}));
  owner.PopFormRetrievalLevel();
  EXPECT_EQ(owner.StopAllStates.back(), false);
}

TEST(ItemOwner, EyesCycleAndRest) {
  TEyesOwner owner;
  owner.SetRotateImage(0);  // automatic retrieval off: the sleepy face
  EXPECT_EQ(owner.RotateFrame(), -1);
  owner.RotateImage();
  EXPECT_EQ(owner.RotateFrame(), 1);
  for (int i = 0; i < 3; ++i) owner.RotateImage();
  EXPECT_EQ(owner.RotateFrame(), 4);
  owner.RotateImage();
  EXPECT_EQ(owner.RotateFrame(), 1);
  owner.SetAutoRetrieval(true);
  owner.SetRotateImage(0);
  EXPECT_EQ(owner.RotateFrame(), 0);
  owner.SetRotateImage(7);  // no picture for it, but the frame is kept
  EXPECT_EQ(owner.RotateFrame(), 7);
  owner.RotateImage();
  EXPECT_EQ(owner.RotateFrame(), 1);
  EXPECT_EQ(owner.Shown, (std::vector<int>{-1, 1, 2, 3, 4, 1, 0, 1}));
}
