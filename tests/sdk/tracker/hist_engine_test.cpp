/*
 * Follows drawn targets with the histogram engine through a rig that trains on the first frame and
 * hands back a rectangle for each later one, empty when the target is not found. The scenes take
 * away one cue at a time: texture, then the target itself, then any contrast in colour.
 */
#include "tracker/hist_engine.h"

#include <gtest/gtest.h>

#include "engine_rig.h"

namespace tolvane {
namespace {

using test::Backdrop;
using test::SceneObject;
using Rig = test::EngineRig<HistEngine>;

const cv::Rect2d kStart(60, 90, 48, 40);

TEST(HistogramEngine, FollowsAMovingTarget) {
  SceneObject target{kStart};
  Rig rig(target, Backdrop::kTextured);
  for (int frame = 1; frame <= 30; ++frame) {
    // Down 2.5 for 14 frames, then up 4 for 16, so y ends at 61 and the target stays on the 320 x
    // 240 frame.
    target.box += cv::Point2d(5, frame < 15 ? 2.5 : -4);
    ASSERT_GT(test::overlap(rig.track({target}), target.box), 0.7) << frame;
  }
}

TEST(HistogramEngine, FollowsByColourWhereThereAreNoPointsToTrack) {
  SceneObject target{kStart, test::kRed, 0};
  Rig rig(target, Backdrop::kFlat);
  for (int frame = 1; frame <= 5; ++frame) {
    // Successive boxes share only 12 x 20 of 48 x 40 pixels, an eighth.
    target.box += cv::Point2d(36, frame % 2 ? 20 : -20);
    ASSERT_GT(test::overlap(rig.track({target}), target.box), 0.6) << frame;
  }
}

TEST(HistogramEngine, LosesAHiddenTargetAndFindsItElsewhereBesideAnotherColour) {
  const SceneObject decoy{kStart, test::kBlue};
  SceneObject target{kStart};
  Rig rig(target, Backdrop::kTextured);
  rig.engine.sizeChange = false;
  for (int frame = 1; frame <= 8; ++frame) ASSERT_TRUE(rig.track({decoy}).empty()) << frame;

  target.box += cv::Point2d(170, 70);
  cv::Rect result;
  // Finding the target again may take several frames, so up to ten are allowed.
  for (int frame = 0; frame < 10 && result.empty(); ++frame) result = rig.track({decoy, target});
  EXPECT_GT(test::overlap(result, target.box), 0.6);
}

TEST(HistogramEngine, ATargetShrunkToNothingIsLost) {
  Rig rig({kStart}, Backdrop::kTextured);
  ASSERT_TRUE(rig.engine.checkPreviewSize(320, 240, 60));
  for (int frame = 1; frame <= 8; ++frame) {
    rig.track({{{0, 0, 320, 240}}});  // the target's colour is everywhere
    ASSERT_EQ(rig.engine.heldFrames(), 0) << frame;
  }
}

}  // namespace
}  // namespace tolvane
