/*
 * Draws a synthetic scene, shifts and scales it by known amounts, and checks that the tracker
 * moves a rectangle to match. The fixture carries the state: learn() takes the reference and sets
 * the search box, then track() crops that box from another picture and updates rect in place. So
 * learn() comes before track(), and rect has to be put back by hand when a test starts over from
 * the first picture. The last two tests call the point sampling and the median directly, on input
 * small enough to work out by hand.
 */
#include "flow_tracker.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "flow_points.h"
#include "support/scene.h"
#include "tcv/core/geometry.h"
#include "wild_rects.h"

namespace tolvane {
namespace {

const cv::Size kThumb(144, 112);
const cv::Rect2d kTarget(50, 36, 40, 40);
constexpr double kMargin = 0.75;

class FlowTrackerTest : public testing::Test {
 protected:
  // The first picture, moved and scaled about the target's centre.
  cv::Mat moved(cv::Point2d shift, double scale = 1) const {
    // The offset holds the target's centre still under the scaling, then adds the shift. For scale
    // 1.06 and shift (2, 1) it is (-2.2, -2.36), so the centre (70, 56) lands on (74.2 - 2.2,
    // 59.36 - 2.36) = (72, 57).
    const cv::Point2d offset = tcv::centreOf(kTarget) * (1 - scale) + shift;
    cv::Mat picture;
    cv::warpAffine(first, picture, cv::Matx23d(scale, 0, offset.x, 0, scale, offset.y), kThumb,
                   cv::INTER_LINEAR, cv::BORDER_REFLECT);
    return picture;
  }

  void learn(const cv::Mat& picture) {
    box = flow.trackRegion(kThumb, rect, kMargin);
    // A failed assertion leaves only this helper, and the calling test runs on.
    ASSERT_TRUE(flow.learnPatch(tcv::FourccBuffer(picture), rect, kMargin));
  }

  bool track(const cv::Mat& picture, bool sizeChange = false, cv::Point2d motion = {}) {
    const tcv::FourccBuffer thumb(picture);
    // After a refused crop the points are not tracked, so rect keeps its old value.
    return flow.cropTarget(thumb, box) && flow.trackPoints(thumb, rect, motion, sizeChange);
  }

  double missBy(cv::Point2d shift) const {
    return cv::norm(tcv::centreOf(rect) - tcv::centreOf(kTarget) - shift);
  }

  const cv::Mat first = test::Scene(kThumb).draw({{kTarget}});
  FlowTracker flow;
  cv::Rect2d rect = kTarget;
  cv::Rect2d box;
};

TEST_F(FlowTrackerTest, RecoversAKnownShiftAndScale) {
  const struct {
    cv::Point2d shift;
    double scale;
  } cases[] = {{{0, 0}, 1}, {{3, -2}, 1}, {{-1.5, 4.25}, 1}, {{2, 1}, 1.06}, {{-1, 2}, 0.94}};
  for (const auto& [shift, scale] : cases) {
    SCOPED_TRACE(testing::Message() << shift << " x " << scale);
    rect = kTarget;
    learn(first);
    ASSERT_TRUE(track(moved(shift, scale), true));
    EXPECT_LT(missBy(shift), 0.5);
    EXPECT_NEAR(rect.width / kTarget.width, scale, 0.015);
    EXPECT_TRUE(flow.isFlowReliableStrict());
  }
}

TEST_F(FlowTrackerTest, KeepsTheSizeUnlessAllowedToChangeIt) {
  learn(first);
  ASSERT_TRUE(track(moved({}, 1.06)));
  // The scale is still measured when it may not be applied to the rectangle.
  EXPECT_NEAR(flow.scale, 1.06, 0.015);
  EXPECT_NEAR(rect.width, kTarget.width, 1e-9);
}

TEST_F(FlowTrackerTest, AnExpectedMotionBringsAFarMoveInReach) {
  flow.core.maxLevel = 0;
  const cv::Point2d shift(9, -6);
  learn(first);
  // A refusal and a result two or more pixels off both count as out of reach.
  EXPECT_FALSE(track(moved(shift)) && missBy(shift) < 2);

  // Three quarters of the motion are believed.
  rect = kTarget;
  // The motion passed is (12, -8), three quarters of which is the true (9, -6).
  track(moved(shift), false, shift / 0.75);
  EXPECT_LT(missBy(shift), 0.5);
}

TEST_F(FlowTrackerTest, GoesOnFromAnAdoptedPatch) {
  learn(first);
  for (int step = 1; step <= 4; ++step) {
    // Shifts count from the first picture, up to (8, -4), while each adopted patch is only (2, -1)
    // behind the next picture. Errors would add up in rect, so the bound also limits drift.
    const cv::Point2d shift(2 * step, -step);
    ASSERT_TRUE(track(moved(shift)));
    EXPECT_LT(missBy(shift), 0.5);
    flow.adoptPatch();
  }
}

TEST_F(FlowTrackerTest, CutsTheReferenceToWhatTheThumbStillShows) {
  learn(first);
  const cv::Size whole = flow.refPatch.size();
  const cv::Point2d origin(40, 0);
  // The thumb tracked below is a view that starts at column 40, so box and rect move into its
  // coordinates. The box then sticks out on the left, and the reference must lose the same
  // columns.
  box -= origin;
  rect -= origin;
  ASSERT_TRUE(track(moved({2, 1}).colRange(40, kThumb.width)));
  EXPECT_EQ(flow.curPatch.size(), cv::Size(whole.width * 4 / 5 + 1, whole.height));
  EXPECT_LT(missBy(cv::Point2d(2, 1) - origin), 0.5);

  // Only the last four columns of the box still lie in the thumb, too few to track.
  box.x = 4 - box.width;
  EXPECT_FALSE(track(first));
}

TEST_F(FlowTrackerTest, FailsWithoutAReferenceTextureOrLikeness) {
  // Nothing has been learnt yet. A valid box makes sure that the missing reference is the reason
  // for the refusal.
  box = kTarget;
  EXPECT_FALSE(track(first));

  const cv::Mat flat = test::Scene(kThumb, test::Backdrop::kFlat).draw();
  learn(flat);
  EXPECT_FALSE(track(flat));
  EXPECT_EQ(flow.goodCount(), 0);

  learn(first);
  EXPECT_FALSE(track(test::Scene(kThumb, test::Backdrop::kNoise).draw()));
  EXPECT_FALSE(flow.isFlowReliable());
}

TEST_F(FlowTrackerTest, TracksTheSceneAroundTheTarget) {
  learn(first);
  ASSERT_TRUE(track(moved({2, -1})));
  ASSERT_TRUE(flow.trackBackground(kTarget));
  for (const cv::Point2f point : flow.points) {
    EXPECT_FALSE(flow.scaler.toSample(kTarget).contains(point));
  }
  cv::Point2d shift;
  // The whole picture was moved, so the surroundings show the same shift as the target.
  medianFlow(flow.points, flow.trackedPoints, shift, nullptr);
  EXPECT_LT(cv::norm(shift - cv::Point2d(2, -1)), 0.5);
}

TEST_F(FlowTrackerTest, RecoversFromWildGeometry) {
  const tcv::FourccBuffer thumb(first);
  for (const cv::Rect2d& learnt : test::wildRects(kThumb)) {
    for (cv::Rect2d wild : test::wildRects(kThumb)) {
      flow.learnPatch(thumb, learnt, kMargin);
      // Results are ignored, because only the state left behind matters. The rectangle is a copy,
      // as tracking may overwrite it, and the call after adoptPatch() runs without a fresh crop.
      if (flow.cropTarget(thumb, wild)) flow.trackPoints(thumb, wild, learnt.br(), true);
      flow.adoptPatch();
      wild = learnt;
      flow.trackPoints(thumb, wild, {}, true);
    }
  }
  learn(first);
  ASSERT_TRUE(track(moved({3, 1})));
  EXPECT_LT(missBy({3, 1}), 0.5);
}

TEST(FlowPoints, PrefersCornersToEdgesAndFlatGround) {
  cv::Mat patch(40, 40, CV_8U, cv::Scalar(20));
  // The block reaches the right and bottom borders of the patch, which leaves (21, 18) as its one
  // corner inside the sampled area.
  patch(cv::Rect(21, 18, 19, 22)).setTo(220);
  PointList points;
  samplePoints(patch, {10, 10, 20, 20}, 8, 1, points);
  EXPECT_EQ(points, (PointList{{21, 18}}));

  samplePoints(patch, {10, 10, 20, 20}, 8, 100, points);
  ASSERT_EQ(points.size(), 36u);
  // With 100 in place of 1 the corner alone no longer does: this point lies on flat ground, six
  // pixels from the block.
  EXPECT_EQ(points[1], cv::Point2f(15, 12));
}

TEST(MedianFlow, IgnoresOutliersAndImplausibleScales) {
  const PointList square{{0, 0}, {10, 0}, {20, 0}, {0, 10}, {10, 10}, {20, 10}, {0, 20}, {10, 20}};
  const struct {
    float factor;
    size_t count;
    double scale;
  } cases[] = {{1.125f, 8, 1.125}, {1.125f, 6, 1}, {2, 8, 1}};
  for (const auto& [factor, count, expected] : cases) {
    const PointList before(square.begin(), square.begin() + static_cast<int>(count));
    PointList after;
    for (const cv::Point2f point : before) {
      // Scaling about (10, 10) and moving to (13, 8) gives a shift of (3, -2). The factor 1.125 is
      // exact in binary, so the shift can be compared for equality.
      after.push_back((point - cv::Point2f(10, 10)) * factor + cv::Point2f(13, 8));
    }
    after[0] = {-90, -90};
    cv::Point2d shift;
    // Starting from 0 shows that a rejected scale is reported as 1, not left unset.
    double scale = 0;
    medianFlow(before, after, shift, &scale);
    EXPECT_EQ(shift, cv::Point2d(3, -2));
    EXPECT_NEAR(scale, expected, 1e-6);
  }

  cv::Point2d shift;
  medianFlow({{0, 0}, {5, 5}}, {{20, 1}, {6, 8}}, shift, nullptr);
  // Averaging the two moves (20, 1) and (1, 3) would give (10.5, 2).
  EXPECT_EQ(shift, cv::Point2d(1, 3));
}

}  // namespace
}  // namespace tolvane
