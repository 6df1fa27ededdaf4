#include "tracker/hist_engine.h"

#include <gtest/gtest.h>

#include "support/scene.h"
#include "tcv/base/error.h"
#include "tcv/fourcc/cvt.h"

namespace tolvane {
namespace {

using test::SceneObject;

const cv::Rect2d kStart(60, 90, 48, 40);

class HistogramEngine : public testing::Test {
 protected:
  ~HistogramEngine() override { tcv::takeErrorCode(); }

  void start(const SceneObject& target) {
    ASSERT_TRUE(engine.initialize(scene.size().width, scene.size().height));
    ASSERT_TRUE(engine.setTarget(target.box));
    ASSERT_EQ(track({target}), cv::Rect(target.box));
  }

  // Empty if the target is not found.
  cv::Rect track(const std::vector<SceneObject>& objects) {
    const test::CameraFrame frame(scene.draw(objects));
    tcv::FourccBuffer buffer;
    EXPECT_TRUE(tcv::cvt(frame.record(), buffer));
    cv::Rect result;
    engine.timedTrack(buffer, &result);
    return result;
  }

  test::Scene scene{{320, 240}};
  HistEngine engine;
};

TEST_F(HistogramEngine, FollowsAMovingTarget) {
  SceneObject target{kStart};
  start(target);
  for (int frame = 1; frame <= 30; ++frame) {
    target.box += cv::Point2d(5, frame < 15 ? 2.5 : -4);
    ASSERT_GT(test::overlap(track({target}), target.box), 0.7) << frame;
  }
}

TEST_F(HistogramEngine, FollowsByColourWhereThereAreNoPointsToTrack) {
  scene = test::Scene(scene.size(), test::Backdrop::kFlat);
  SceneObject target{kStart, test::kRed, 0};
  start(target);
  for (int frame = 1; frame <= 5; ++frame) {
    target.box += cv::Point2d(36, frame % 2 ? 20 : -20);
    ASSERT_GT(test::overlap(track({target}), target.box), 0.6) << frame;
  }
}

TEST_F(HistogramEngine, LosesAHiddenTargetAndFindsItElsewhereBesideAnotherColour) {
  engine.sizeChange = false;
  const SceneObject decoy{kStart, test::kBlue};
  SceneObject target{kStart};
  start(target);
  for (int frame = 1; frame <= 8; ++frame) ASSERT_TRUE(track({decoy}).empty()) << frame;

  target.box += cv::Point2d(170, 70);
  cv::Rect result;
  for (int frame = 0; frame < 10 && result.empty(); ++frame) result = track({decoy, target});
  EXPECT_GT(test::overlap(result, target.box), 0.6);
}

}  // namespace
}  // namespace tolvane
