/*
 * Checks what happens around a tracker in each frame: choosing and scaling the search region,
 * filtering motion and size, and keeping the target's state over hits, losses and view changes.
 * The first tests call the region functions and the filters directly. The others use an engine
 * whose finding is scripted, so each step's outcome is chosen by the test and only the bookkeeping
 * is observed. That bookkeeping depends on order: the engine is initialised, then given a target,
 * then stepped.
 */
#include <gmock/gmock.h>

#include "scripted_engine.h"
#include "support/captured_log.h"
#include "support/scene.h"
#include "tcv/core/geometry.h"

namespace tolvane {
namespace {

TEST(SearchRegion, IsScaledIntoAnEvenThumb) {
  const cv::Mat picture = test::Scene({1280, 720}).draw();
  const tcv::FourccBuffer frame(picture);
  ThumbBuffer thumb;
  prepareThumbBuffer(thumb, frame, {400, 300, 100, 50}, 0, {});
  // The region shares the target's centre, (450, 325), and is scaled down to sides that are both
  // even.
  EXPECT_EQ(tcv::roundFields(thumb.region), cv::Rect(225, 195, 450, 260));
  EXPECT_EQ(thumb.image.size(), cv::Size(168, 96));

  // A nearly equal region keeps the mapping, but only for a point tracker's sake.
  const cv::Rect2d first = thumb.region;
  prepareThumbBuffer(thumb, frame, {403, 300, 100, 50}, 0, {350, 250, 200, 150});
  EXPECT_EQ(thumb.region, first);
  prepareThumbBuffer(thumb, frame, {403, 300, 100, 50}, 0, {});
  // Without a point tracker's box the region follows the three pixels that the target moved, from
  // 225 to 228.
  EXPECT_EQ(thumb.region.x, 228);

  prepareThumbBuffer(thumb, frame, {-900, -900, 20, 20}, 0, {});
  EXPECT_EQ(thumb.region, cv::Rect2d(0, 0, 66, 66));
  EXPECT_EQ(thumb.scaleX, 1);
}

TEST(SearchRegion, TakesTheWindowsInTurnAfterALongLoss) {
  ThumbBuffer thumb;
  setCandidateWindows(thumb, 1280, 720);
  const auto search = [&](const cv::Rect2d& rect, cv::Size size, int lost) {
    // The window index lives in the thumb, so each search carries on from the window chosen by the
    // one before.
    return computeSearchRegion(rect, size, lost, thumb.windows, thumb.windowIndex);
  };
  int lost = 5;
  // The rightmost window comes first, being the one that holds the target at x = 1200; then the
  // search wraps round to the left.
  for (const int x : {426, 0, 213, 426}) {
    EXPECT_EQ(search({1200, 300, 60, 60}, {1280, 720}, lost++), cv::Rect2d(x, 0, 852, 720));
  }
  EXPECT_EQ(search({600, 900, 60, 60}, {1280, 720}, 5).x, 213);  // the nearest; none overlaps
  // In a portrait frame the region is the whole frame, not one of the windows.
  EXPECT_EQ(search({0, 0, 60, 60}, {720, 1280}, 5), cv::Rect2d(0, 0, 720, 1280));
}

TEST(KalmanRectFilter, LearnsAConstantMotion) {
  for (const bool acceleration : {false, true}) {
    KalmanRectFilter filter;
    filter.init(0.01, 0.1, 0.1, acceleration);
    filter.setState({10, 20, 30, 40});
    EXPECT_EQ(filter.getRect(), cv::Rect2d(10, 20, 30, 40));
    for (int t = 1; t < 80; ++t) {
      filter.predict();
      filter.correct(cv::Rect2d(10 + 3 * t, 20 - t, 30 + 2 * t, 40));
    }
    // The last correction was for t = 79, so the prediction is for t = 80: x is 10 + 240, y is 20
    // - 80, and the width is 30 + 160.
    EXPECT_EQ(tcv::roundFields(filter.predict()), cv::Rect(250, -60, 190, 40));
    // The velocity is that of the centre: 3 from the left edge plus half of the width's growth of
    // 2 makes 4.
    EXPECT_LT(cv::norm(filter.getVelocity() - cv::Point2d(4, -1)), 1e-3);
    EXPECT_NEAR(filter.getSizeVelocity().width, 2, 1e-3);
  }
}

TEST(CentreSmoother, WeighsRecentSizesMost) {
  CentreSmoother smoother(0.01, 0.1, 0.1);
  EXPECT_EQ(smoother.smooth({-5, -5, 10, 10}), cv::Rect2d(-5, -5, 10, 10));
  // The newest size weighs 9 and the one before it 4, which gives (324 + 40) / 13 = 28.
  EXPECT_NEAR(smoother.smooth({-18, -18, 36, 36}).width, (9 * 36 + 4 * 10) / 13.0, 1e-9);
  smoother.blend({1, 2, 3, 4}, 1.05);
  EXPECT_NEAR(smoother.rect().width, 28, 1e-9);
  smoother.blend({1, 2, 3, 4}, 2);
  // At 1.05 the blend left the size as it was; at 2 it takes the given rectangle over whole.
  EXPECT_EQ(smoother.rect(), cv::Rect2d(1, 2, 3, 4));
}

class EngineFrame : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine.initialize(640, 480) && engine.setTarget({300, 220, 40, 40}));
    // An empty rectangle still counts as a find. Only step({}), which passes an empty optional,
    // scripts a loss.
    ASSERT_TRUE(step(cv::Rect2d()));
  }
  // Takes any error that a test left behind, so that it does not reach the next one.
  void TearDown() override { tcv::takeErrorCode(); }

  bool step(const std::optional<cv::Rect2d>& finds) {
    engine.next = finds;
    return engine.timedTrack(tcv::FourccBuffer(picture), &out);
  }

  test::CapturedLog log;
  cv::Mat picture = test::Scene({640, 480}).draw();
  test::ScriptedEngine engine;
  cv::Rect out;
};

TEST_F(EngineFrame, CountsHeldAndLostSteps) {
  // 15 of the 40 columns are in the frame, 37.5 %; at -27 it would be 13, or 32.5 %, and the find
  // is refused.
  EXPECT_TRUE(step({{-25, 220, 40, 40}}));
  EXPECT_EQ(engine.trackState, -2);
  EXPECT_FALSE(step({{-27, 220, 40, 40}}));  // under 35 % of it is in the frame
  EXPECT_EQ(tcv::takeErrorCode(), tcv::kOperationFailed);
  EXPECT_THAT(log.take(), testing::IsEmpty());
  // The refused find did not replace the last accepted rectangle. It does count as a loss, so the
  // next one makes two.
  EXPECT_EQ(tcv::roundFields(engine.currentRect).x, -25);
  step({});
  EXPECT_EQ(engine.trackState, 2);

  // Dropping a target that was just found again goes on with the loss.
  step({{0, 220, 40, 40}});
  engine.markLost();
  EXPECT_EQ(engine.trackState, 3);

  // Held steps count downwards. This far down the count comes back at half its size instead of
  // going on towards overflow. After so long a hold, a loss starts again from 1.
  engine.trackState = -1073741822;
  step({{0, 220, 40, 40}});
  EXPECT_EQ(engine.trackState, -536870911);
  engine.markLost();
  EXPECT_EQ(engine.trackState, 1);
}

TEST_F(EngineFrame, PredictsMotionThenTriesOtherSizes) {
  for (int t = 1; t <= 30; ++t) step(cv::Rect2d(300 + 4 * t, 220, 40, 40));
  double motion[3];
  engine.getMotion(motion);
  EXPECT_THAT(motion, testing::Pointwise(testing::DoubleNear(0.01), {4, 0, 0}));

  engine.reportSmoothed = true;
  step({{424, 240, 40, 40}});
  // The find jumped by 20 rows, from 220 to 240, and the smoothed report lies between the two.
  EXPECT_THAT(out.y, testing::AllOf(testing::Gt(222), testing::Lt(238)));

  for (int lost = 0; lost < 5; ++lost) step({});
  // Last seen at x = 424 and moving 4 per frame, it should be near 444 after five losses.
  EXPECT_GT(engine.expected.x, 440);  // it went on without being seen
  std::vector<double> sides;
  for (int lost = 5; lost < 40; ++lost) {
    step({});
    sides.push_back(engine.expected.width);
  }
  // While lost, the expected width swings between about two thirds of the last size and the full
  // size.
  EXPECT_THAT(sides, testing::Each(testing::AllOf(testing::Ge(26.79), testing::Le(40.01))));
  EXPECT_THAT(sides, testing::Contains(testing::Lt(29)));
  EXPECT_THAT(sides, testing::Contains(testing::Gt(39.99)));
}

TEST_F(EngineFrame, MovesTheTargetIntoANewView) {
  engine.checkPreviewSize(640, 480, 2.0);
  EXPECT_EQ(engine.currentRect, cv::Rect2d(310, 230, 20, 20));
  engine.checkPreviewSize(1280, 720, 1.0);
  // Going from 2.0 to 1.0 doubles the size, and the wider frame doubles it again, from 20 to 80,
  // about the frame's centre. The scale follows the width's ratio of 2, not the height's of 1.5.
  EXPECT_EQ(engine.currentRect, cv::Rect2d(600, 320, 80, 80));
  EXPECT_EQ(engine.minSize, 29);

  engine.checkPreviewSize(640, 480, 1.0);
  step({{20, 220, 40, 40}});
  // At half the factor, distances from the centre double: the target's centre moves from x = 40 to
  // 320 - 560 = -240, out of the frame, and it counts as lost.
  engine.checkPreviewSize(640, 480, 0.5);
  EXPECT_EQ(engine.trackState, 1);
}

TEST_F(EngineFrame, GivesUpAMarkThatAViewChangeMovedOutOfTheFrame) {
  ASSERT_TRUE(engine.setTarget({20, 220, 40, 40}));
  engine.checkPreviewSize(640, 480, 0.5);
  // Here the mark has not yet been through a frame, so the next step gives it up altogether
  // instead of counting a loss.
  EXPECT_FALSE(step({}));
  EXPECT_EQ(tcv::takeErrorCode(), tcv::kOutOfRange);
  EXPECT_FALSE(engine.hasTarget());
}

TEST_F(EngineFrame, WidensThePointTrackersRegionWithSpeed) {
  // Still, its margins are 0.75 of the least side, which is 54 frame pixels here; fast, 1.4 of 40.
  EXPECT_NEAR(engine.flowBox.height, 40 + 2 * 0.75 * 54, 1e-6);
  for (int t = 1; t <= 4; ++t) step(cv::Rect2d(300 + 20 * t, 220, 40, 40));
  EXPECT_NEAR(engine.flowBox.height, 40 + 2 * 1.4 * 40, 1e-6);
  step({});
  // After a loss there is no region for the point tracker.
  EXPECT_EQ(engine.flowBox, cv::Rect2d());
}

TEST_F(EngineFrame, TakesTheCallersWordForWhereTheTargetIs) {
  const tcv::FourccBuffer frame(picture);
  const cv::Rect elsewhere(100, 100, 50, 50);
  for (const double rate : {-1.0, double{NAN}, 0.0}) {
    EXPECT_TRUE(engine.update(frame, elsewhere, rate));
    // A negative or NaN rate is accepted but changes nothing, while 0 still moves the target.
    EXPECT_EQ(tcv::roundFields(engine.currentRect) == elsewhere, rate == 0) << rate;
  }
  // A rectangle without area reports the target as lost.
  EXPECT_TRUE(engine.update(frame, {100, 100, 0, 50}, 0.5));
  EXPECT_EQ(engine.trackState, 1);
  step({});  // not where the filter, which has seen a jump, would have it
  EXPECT_EQ(tcv::roundFields(engine.expected), elsewhere);
}

TEST_F(EngineFrame, ForgetsTheFrameThatItWasRetaughtOn) {
  // Small enough for its size to be taken for a thumb's, and odd.
  picture = test::Scene({145, 145}).draw();
  ASSERT_TRUE(engine.initialize(145, 145) && engine.setTarget({50, 50, 44, 44}));
  step({});
  step({});
  EXPECT_TRUE(engine.update(tcv::FourccBuffer(picture.clone()), {50, 50, 44, 44}, 0.5));
  EXPECT_EQ(engine.trackState, -1);
  // Retraining empties the current thumb, so the next step has to build one from its own frame.
  EXPECT_TRUE(engine.currentThumb().image.empty());
  step({});
  EXPECT_EQ(engine.thumbSize, cv::Size(128, 128));
}

TEST_F(EngineFrame, LimitsSizesAndChecksLooseRectangles) {
  // Both sides change by one factor, which keeps the aspect: doubled until the shorter is 24, or
  // halved until the longer is 360. The false result tells that a limit applied.
  for (const auto& [size, limited] : {std::pair(cv::Size(12, 18), cv::Size(24, 36)),
                                      std::pair(cv::Size(720, 100), cv::Size(360, 50))}) {
    cv::Rect2d rect = engine.currentThumb().toThumb(tcv::rectAround<double>({320, 240}, size));
    EXPECT_FALSE(engine.limitTargetSize(rect));
    EXPECT_EQ(tcv::roundFields(engine.currentThumb().toFrame(rect)),
              tcv::rectAround<int>({320, 240}, limited));
  }
  // Exactly half of the rectangle inside the frame is enough; at -21 it is 19 of 40 columns.
  EXPECT_TRUE(engine.checkInputBB({-20, 0, 40, 40}, false));
  EXPECT_FALSE(engine.checkInputBB({-21, 0, 40, 40}, false));
}

}  // namespace
}  // namespace tolvane
