/*
 * Tests how the combined engine holds, loses, regains and relearns a target, using the rig to draw
 * and track each frame. The tests reach into the engine's switches and counters to bring about one
 * situation at a time, such as an event or models overwritten by another object. Scores are read
 * before and after to tell whether anything was learnt.
 */
#include "tracker/track_engine5.h"

#include <cmath>

#include <gtest/gtest.h>

#include "engine_rig.h"

namespace tolvane {
namespace {

using test::Backdrop;
using test::SceneObject;
using Rig = test::EngineRig<TrackEngine5>;

const SceneObject kTarget{{100, 90, 48, 40}};

TEST(CombinedEngine, AnEventHoldsAVanishedTargetInPlaceForItsWholeWindow) {
  Rig rig(kTarget, Backdrop::kFlat);
  rig.engine.learnWhileHeld = false;
  for (int frame = 0; frame < 3; ++frame) rig.track({kTarget});

  rig.engine.eventCount = 1;
  // The target stays reported for 29 empty frames and is given up on the 30th.
  for (int step = 1; step <= 29; ++step) ASSERT_EQ(rig.track({}), cv::Rect(kTarget.box)) << step;
  EXPECT_TRUE(rig.track({}).empty());
}

TEST(CombinedEngine, TheFirstFramesExpertFindsATargetThatTheLiveModelsHaveForgotten) {
  Rig rig(kTarget, Backdrop::kTextured);
  const SceneObject other{kTarget.box, test::kBlue, 2};
  rig.track({other});
  // Rate 1 replaces what the live models knew with the blue object, so they no longer lead back to
  // the first target.
  ASSERT_TRUE(rig.engine.update(rig.frame, other.box, 1));
  ASSERT_FALSE(rig.track({other}).empty());
  ASSERT_TRUE(rig.engine.markLost());

  rig.engine.sizeChange = false;
  while (rig.engine.lostFrames() < 11) ASSERT_TRUE(rig.track({kTarget}).empty());
  for (int frame = 0; frame < 3; ++frame) {
    EXPECT_GT(test::overlap(rig.track({kTarget}), kTarget.box), 0.7) << frame;
  }
}

TEST(CombinedEngine, ARateThatIsNotANumberTeachesNothing) {
  const auto scoreAfterUpdate = [](double rate) {
    Rig rig(kTarget, Backdrop::kTextured);
    EXPECT_TRUE(rig.engine.update(rig.frame, kTarget.box, rate));
    ResultScore score;
    EXPECT_TRUE(rig.engine.scoreResult(rig.track({kTarget}), score));
    return score.score;
  };
  EXPECT_GT(scoreAfterUpdate(-1), 0.5);
  // Equality also rules out NaN in the score, since NaN equals nothing, itself included.
  EXPECT_EQ(scoreAfterUpdate(NAN), scoreAfterUpdate(-1));
}

TEST(CombinedEngine, RefinementSteadiesAJitterButLetsAJumpThrough) {
  Rig rig(kTarget, Backdrop::kTextured);
  const auto refined = [&](cv::Rect rect) {
    EXPECT_TRUE(rig.engine.refineResult(rig.frame, rect));
    return rect;
  };
  const cv::Rect first = kTarget.box;
  EXPECT_EQ(refined(first), first);
  // A shift of 4 is damped to 1, a quarter, while the 30 below passes in full.
  EXPECT_EQ(refined(first + cv::Point(4, 0)), first + cv::Point(1, 0));
  EXPECT_EQ(refined(first + cv::Point(30, 0)), first + cv::Point(30, 0));
}

TEST(CombinedEngine, WhatLiesBelowLearnsOnlyWhenTheSegmentationDoes) {
  // What lies below the target learns every fifth held frame, but only as the segmentation does.
  // Partly off the frame, the target leaves the region that the segmentation is taught on.
  const SceneObject trained{{4, 90, 48, 40}};
  const struct {
    const char* name;
    SceneObject target;
    bool learns;
  } cases[] = {
      {"in the frame", trained, true},
      {"partly off it", {{-20, 90, 48, 40}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(trained, Backdrop::kTextured);
    ASSERT_FALSE(rig.track({c.target}).empty());
    // Each frame is drawn alike, so a score that differs later can come only from learning.
    const double before = rig.engine.scoreRegion(rig.frame, c.target.box, true);
    for (int frame = 1; frame < 12; ++frame) ASSERT_FALSE(rig.track({c.target}).empty());
    EXPECT_EQ(rig.engine.scoreRegion(rig.frame, c.target.box, true) != before, c.learns);
  }
}

}  // namespace
}  // namespace tolvane
