// Marking a target by a touch, and the refinement of a marked rectangle.
#include <gtest/gtest.h>

#include "support/caller.h"

namespace tolvane::test {
namespace {

// Marks targets by a single point or by a loose rectangle and checks the box that the next tracked
// frame gives. A touch is merely noted when it is made; the object is looked for in the following
// call of track(), which is also where a refusal shows. Scenes supply objects of known position,
// so each answer can be compared with the truth. The last test instead sweeps touches over whole
// frames and checks rules that must hold wherever they land.
const cv::Size kVga(640, 480);

// The conversion to whole pixels rounds. A box at (300, 200) of 32x32 gives (316, 216).
cv::Point centreOf(const cv::Rect2d& box) { return (box.tl() + box.br()) / 2; }

TEST(Touch, FindsADistinctObjectAndTracksIt) {
  const struct {
    SceneObject object;
    uint32_t format;
    // Shifts the touch away from the centre but keeps it on the object: (12, -15) stays within the
    // half sizes 30 and 40.
    cv::Point offCentre;
  } cases[] = {
      {{{300, 200, 32, 32}, kRed}, QUIL_FORMAT_NV21, {0, 0}},
      {{{120, 260, 60, 80}, kGreen, 2}, QUIL_FORMAT_YUYV, {12, -15}},
      {{{400, 90, 110, 90}, kBlue, 3}, QUIL_FORMAT_RGBA, {-20, 10}},
      {{{220, 140, 180, 180}, kYellow, 4}, QUIL_FORMAT_I420, {0, 0}},
      {{{60, 50, 70, 70}, kBlue, 5, true}, QUIL_FORMAT_BGR, {8, 8}},
      {{{4, 400, 64, 64}, kRed, 6}, QUIL_FORMAT_NV12, {0, 0}},
      {{{280, 180, 64, 64}, cv::Scalar::all(40), 7}, QUIL_FORMAT_GRAY, {0, 0}},
  };
  const Scene scene(kVga);
  // Copied by value, since the loop below moves the object's box.
  for (auto [object, format, offCentre] : cases) {
    SCOPED_TRACE(object.box);
    Caller caller(kVga);
    ASSERT_EQ(caller.touch(centreOf(object.box) + offCentre), QUIL_OK);
    for (int frame = 0; frame < 10; ++frame, object.box += cv::Point2d(4, -2)) {
      ASSERT_EQ(caller.track(scene.draw({object}), format), QUIL_OK) << "frame " << frame;
      // The touch gives no size, so the library has to find the extent itself; hence the modest
      // limit.
      EXPECT_GE(overlap(caller.box(), object.box), 0.5) << caller.box() << " in frame " << frame;
    }
  }
}

TEST(Touch, IsRefusedOnABlankWall) {
  const SceneObject object{{420, 300, 70, 70}};
  const CameraFrame frame(Scene(kVga, Backdrop::kFlat).draw({object}));
  Caller caller(kVga);
  // Succeeds although there is nothing at this point, because no picture has been seen yet.
  ASSERT_EQ(caller.touch({120, 110}), QUIL_OK);
  EXPECT_EQ(caller.track(frame), QUIL_OPERATION_FAILED);
  EXPECT_TRUE(caller.box().empty());

  // The same tracker is touched again: a refusal must not keep it from taking a new target.
  ASSERT_EQ(caller.touch(centreOf(object.box)), QUIL_OK);
  EXPECT_EQ(caller.track(frame), QUIL_OK);
  EXPECT_GE(overlap(caller.box(), object.box), 0.5);
}

TEST(Refinement, BringsALooseRectangleNearerToTheObject) {
  const SceneObject object{{260, 180, 100, 90}, kGreen};
  const CameraFrame frame(Scene(kVga).draw({object}));
  // Both rectangles hold the whole object with much background. The first has 140 * 130 = 18200
  // pixels, of which the object fills 9000.
  for (const cv::Rect& loose : {cv::Rect(225, 170, 140, 130), {255, 145, 135, 130}}) {
    SCOPED_TRACE(loose);
    Caller caller(kVga);
    caller.mark(loose);
    ASSERT_EQ(caller.track(frame), QUIL_OK);
    EXPECT_GT(overlap(caller.box(), loose), 0.95) << "refinement is off by default";

    // Set before the new mark, as it concerns how a new target is taken over.
    caller.set(QUIL_PROPERTY_REFINE_NEW_TARGET, 1);
    caller.mark(loose);
    ASSERT_EQ(caller.track(frame), QUIL_OK);
    EXPECT_GT(overlap(caller.box(), object.box), overlap(loose, object.box) + 0.2) << caller.box();
  }
}

// Of `steps` + 1 columns and rows from border to border, without the origin, which marks nothing.
std::vector<cv::Point> gridOver(cv::Size size, int steps) {
  std::vector<cv::Point> points;
  for (int row = 0; row <= steps; ++row) {
    for (int column = 0; column <= steps; ++column) {
      // Integer division: a width of 145 in 3 steps gives 0, 48, 96 and 145. The last one lies
      // just past the last column, so the grid also touches outside the picture.
      points.emplace_back(size.width * column / steps, size.height * row / steps);
    }
  }
  points.front().x = 1;
  return points;
}

TEST(Touch, AnywhereEndsInTheFrameOrInARefusal) {
  const struct {
    cv::Size size;
    Backdrop backdrop;
    // Ranges up to the full short side: with 144 in a 144x144 picture, hardly any room is left to
    // place a box.
    int minSize;
  } cases[] = {
      {{145, 147}, Backdrop::kNoise, 12},     {{144, 144}, Backdrop::kTextured, 144},
      {{322, 240}, Backdrop::kFlat, 24},      {{2000, 144}, Backdrop::kTextured, 140},
      {{144, 2000}, Backdrop::kTextured, 12},
  };
  int accepted = 0;
  for (const auto& [size, backdrop, minSize] : cases) {
    const cv::Rect whole({}, size);
    // One object sticks out at the top left corner; the other is a strip along the right border,
    // narrower than the smallest minimum. The floating-point literals keep the braces from
    // narrowing integers to double, which would not compile.
    const CameraFrame frame(Scene(size, backdrop)
                                .draw({{{-10, -10, 50, 50}, kRed},
                                       {{size.width - 8.0, 0, 8, size.height - 0.0}, kBlue}}));
    Caller caller(size);
    ASSERT_EQ(caller.set(QUIL_PROPERTY_MIN_SIZE, minSize), QUIL_OK);
    caller.set(QUIL_PROPERTY_REJECT_POOR_TARGET, backdrop == Backdrop::kFlat);
    for (const cv::Point& point : gridOver(size, 3)) {
      SCOPED_TRACE(testing::Message() << point << " in " << size);
      ASSERT_EQ(caller.touch(point), QUIL_OK);
      const ResultCode result = caller.track(frame);
      EXPECT_EQ(result, caller.box().empty() ? QUIL_OPERATION_FAILED : QUIL_OK);
      // The intersection with the picture equals the box only if no part sticks out; the empty box
      // of a refusal passes too.
      EXPECT_EQ(caller.box() & whole, caller.box());
      accepted += result == QUIL_OK;
    }
  }
  // Guards against passing by refusing everything: there are 5 * 16 = 80 touches.
  EXPECT_GE(accepted, 10);
}

}  // namespace
}  // namespace tolvane::test
