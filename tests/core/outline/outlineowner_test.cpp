/*
 * Checks how an owner's status object reacts to items and retrieval: the caption, the nested
 * retrieval level and the frames of the rotating image. Calls go in through the items, Status and
 * Retrieval, and the effects are read from the status and from recorded lists.
 */
#include <gtest/gtest.h>

#include "model/kestitem.h"
#include "testsupport.h"

namespace {
// Records each frame the status signals, which can differ from the frame it stores.
class TEyesOwner : public TFakeOwner {
 public:
  TEyesOwner() {
    QObject::connect(&Status, &TOutlineStatus::RotatingImageChanged,
                     [this](int Frame) { Shown.push_back(Frame); });
  }
  std::vector<int> Shown;
};
}  // namespace

TEST(ItemOwner, StatusCaptionGetsALeadingBlank) {
  TTestHome home;
  TFakeOwner owner;
  TmyKestrineItem item(&owner.Status);
  EXPECT_EQ(owner.Status.Caption(), " Ready");
  ShowRetrievalStatus("Connecting to example.org...", &item);
  EXPECT_EQ(owner.Status.Caption(), " Connecting to example.org...");
}

TEST(ItemOwner, StopAllFollowsTheRetrievalLevel) {
  TFakeOwner owner;
  owner.Status.PushFormRetrievalLevel();
  owner.Status.PushFormRetrievalLevel();
  owner.Status.PopFormRetrievalLevel();
  EXPECT_EQ(owner.Status.GetFormRetrievalLevel(), 1);
  // Three level changes leave only two entries, and the state turns false once the level is back
  // at 0.
  EXPECT_EQ(owner.StopAllStates, (std::vector<bool>{true, true}));
  owner.Status.PopFormRetrievalLevel();
  EXPECT_EQ(owner.StopAllStates.back(), false);
}

TEST(ItemOwner, EyesCycleAndRest) {
  TEyesOwner owner;
  owner.Retrieval.RestEyes();  // automatic retrieval off: the sleepy face
  EXPECT_EQ(owner.Status.RotateFrame(), -1);
  owner.Status.RotateImage();
  EXPECT_EQ(owner.Status.RotateFrame(), 1);
  for (int i = 0; i < 3; ++i) owner.Status.RotateImage();
  EXPECT_EQ(owner.Status.RotateFrame(), 4);
  owner.Status.RotateImage();
  EXPECT_EQ(owner.Status.RotateFrame(), 1);
  owner.Retrieval.SetAutoRetrieval(true);
  owner.Retrieval.RestEyes();
  EXPECT_EQ(owner.Status.RotateFrame(), 0);
  owner.Status.SetRotateImage(7);  // no picture for it, but the frame is kept
  EXPECT_EQ(owner.Status.RotateFrame(), 7);
  owner.Status.RotateImage();
  EXPECT_EQ(owner.Status.RotateFrame(), 1);
  // Rotation runs 1 to 4 and wraps to 1, so the resting frames -1 and 0 stay outside the cycle.
  // Frame 7 was stored but never signalled.
  EXPECT_EQ(owner.Shown, (std::vector<int>{-1, 1, 2, 3, 4, 1, 0, 1}));
}
