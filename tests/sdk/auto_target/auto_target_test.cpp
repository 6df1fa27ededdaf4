/*
 * Checks the steps that turn a rough mark into a target rectangle: finding corners, judging
 * whether a rectangle is worth tracking, fitting it to an object, and searching around a point.
 * The pictures are synthetic, so the right answer is known in advance. The first tests call the
 * helpers one at a time; the later ones go through autoTargetMain, which clips the rectangle or
 * searches from its middle. Rectangles are passed by reference and altered in place, so the tests
 * look at the return value, the rectangle and, for autoTargetMain, the error code.
 */
#include "auto_target/auto_target.h"

#include <gtest/gtest.h>

#include "auto_target/bad_object.h"
#include "auto_target/corners.h"
#include "auto_target/point_search.h"
#include "auto_target/refine_target.h"
#include "support/scene.h"

namespace tolvane::test {
namespace {

const cv::Size kFrameSize(320, 240);

TEST(MarkCorners, FindsOneAtEachCornerOfASquareUnlessItIsFaint) {
  cv::Mat gray(32, 40, CV_8U, cv::Scalar(60));
  gray(cv::Rect(8, 8, 20, 14)) = 200;
  // The square covers x 8 to 27 and y 8 to 21, both ends included, which gives the four points
  // looked up below.
  const cv::Mat corners = markCorners(gray, 0.1);
  EXPECT_EQ(cv::countNonZero(corners), 4);
  for (const cv::Point corner : {cv::Point(8, 8), {27, 8}, {8, 21}, {27, 21}}) {
    // The 3 x 3 window allows a mark to sit one pixel off. With four marks in total and one in
    // each window, there is none elsewhere.
    EXPECT_EQ(cv::countNonZero(corners(cv::Rect(corner.x - 1, corner.y - 1, 3, 3))), 1) << corner;
  }

  // The step is now 30 gray levels instead of 140. A threshold relative only to the strongest
  // corner would still find four, so finding none shows that an absolute limit applies too.
  gray(cv::Rect(8, 8, 20, 14)) = 90;
  EXPECT_EQ(cv::countNonZero(markCorners(gray, 0.1)), 0);
}

TEST(IsBadObject, WantsATargetThatStandsOutOrHasTexture) {
  const cv::Rect2d box(130, 90, 60, 60);
  const Scene wall(kFrameSize, Backdrop::kFlat);
  cv::Mat bands = wall.draw();  // much variance, hardly an edge, and the same all round
  // One period is 2 pi * 9.5, about 60 columns, the width of the box. The box therefore spans a
  // full wave and its mean is close to that of its surroundings.
  for (int x = 0; x < bands.cols; ++x) bands.col(x) = cv::Scalar::all(128 + 70 * std::sin(x / 9.5));

  const struct {
    const char* name;
    cv::Mat picture;
    cv::Rect2d rect;
    // The expected return value. A rectangle that reaches over the frame's border, or lies outside
    // it, is not called bad even on a bare wall.
    bool bad;
  } cases[] = {
      {"a piece of wall", wall.draw(), box, true},
      {"a piece of wall in the frame's corner", wall.draw(), {-20, -20, 60, 60}, false},
      {"a plain object", wall.draw({{box, kRed, 0}}), box, false},
      {"a piece of a plain object", wall.draw({{{60, 20, 200, 200}, kRed, 0}}), box, true},
      {"soft bands", bands, box, false},
      {"nothing in the frame", wall.draw(), {320, 90, 60, 60}, false},
      {"too thin to show in a patch", wall.draw(), {100, 20, 0.8, 200}, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isBadObject(tcv::FourccBuffer(c.picture), c.rect), c.bad) << c.name;
  }
}

TEST(RefineTarget, MovesOntoTheObject) {
  const cv::Rect2d object(120, 80, 66, 60);
  const cv::Mat picture = Scene(kFrameSize).draw({{object, kBlue, 0}});
  // The start already encloses the object, which fills 3960 of its 6552 pixels, about 60 %. The
  // limit of 0.9 can be met only if the rectangle shrinks onto the object.
  cv::Rect2d rect(104, 76, 84, 78);
  ASSERT_TRUE(refineTarget(tcv::FourccBuffer(picture), rect, false));
  EXPECT_GT(overlap(rect, object), 0.9) << rect;
}

TEST(RefineTarget, StaysInPlaceWithoutAnObjectOrAPatch) {
  const cv::Mat picture = Scene(kFrameSize, Backdrop::kFlat).draw();
  const tcv::FourccBuffer frame(picture);
  // Three quarters are 96 x 36; every edge grows its five steps; the aspect bound cuts the width.
  cv::Rect2d rect(88, 80, 128, 48);
  ASSERT_TRUE(refineTarget(frame, rect, true));
  // The height is 36 + 2 * 5 = 46, and the width is held to 1.5 times that, 69.
  EXPECT_EQ(rect, cv::Rect2d(117, 80, 69, 46));

  rect = {96, 80, 2, 48};
  EXPECT_FALSE(refineTarget(frame, rect, true));
  // On failure the caller's rectangle keeps its old value.
  EXPECT_EQ(rect, cv::Rect2d(96, 80, 2, 48));
}

TEST(AutoTargetMain, LeavesARectangleAloneButForTheFrameBorder) {
  const cv::Mat picture = Scene(kFrameSize, Backdrop::kFlat).draw();
  const tcv::FourccBuffer frame(picture);
  // Ten columns lie left of the frame and 10.5 rows below it, so 40 x 39.5 remain. The fraction
  // survives, which shows that clipping does not round.
  cv::Rect2d rect(-10, 200.5, 50, 50);
  ASSERT_TRUE(autoTargetMain(frame, rect, 24, true, false));
  EXPECT_EQ(rect, cv::Rect2d(0, 200.5, 40, 39.5));
  EXPECT_EQ(tcv::takeErrorCode(), tcv::kNoError);

  // The left edge at 400 is beyond the frame's width of 320, so nothing is left after clipping and
  // the call fails.
  rect = {400, 20, 50, 50};
  EXPECT_FALSE(autoTargetMain(frame, rect, 24, true, true));
  EXPECT_EQ(tcv::takeErrorCode(), tcv::kOperationFailed);
}

TEST(AutoTargetMain, TakesALineForThePointInItsMiddle) {
  const cv::Rect2d object(150, 130, 48, 48);
  const cv::Mat picture = Scene(kFrameSize).draw({{object}});
  // A rectangle of no width has no area to refine. Its middle, (174, 74 + 80) = (174, 154), is
  // also the centre of the object.
  cv::Rect2d rect(174, 74, 0, 160);
  ASSERT_TRUE(autoTargetMain(tcv::FourccBuffer(picture), rect, 24, true, false));
  EXPECT_GT(overlap(rect, object), 0.7) << rect;
}

TEST(AutoTargetMain, FindsAnObjectTooSmallToShowInTheWidePatch) {
  const cv::Rect2d object(1000, 1000, 14, 14);
  cv::Mat picture(3000, 3000, CV_8U, cv::Scalar(60));
  picture(object) = 220;
  // The point is the centre of the 14 pixel object, which is tiny against the 3000 pixel frame.
  cv::Rect2d rect(1007, 1007, 0, 0);
  ASSERT_TRUE(autoTargetMain(tcv::FourccBuffer(picture), rect, 12, true, false));
  EXPECT_GT(overlap(rect, object), 0.7) << rect;
}

TEST(AutoTargetMain, RejectsAnUncertainFindOnlyWhenAskedAndWithReason) {
  cv::Mat tinted = Scene(kFrameSize, Backdrop::kNoise).draw();
  // The tinted square is centred on the point (160, 120) searched below; only the third channel is
  // raised, so the noise keeps its texture.
  tinted(cv::Rect(136, 96, 48, 48)) += cv::Scalar(0, 0, 152);
  const Scene scene(kFrameSize);
  const struct {
    const char* name;
    cv::Mat picture;
    // This is what searchTargetAtPoint returns when its last argument forbids a guess; the field
    // below is what autoTargetMain returns when told to reject uncertain finds.
    bool found;  // without a guess
    bool kept;
  } cases[] = {
      {"rich in corners", tinted, true, true},
      {"without corners", scene.draw({{{40, 0, 240, 240}}}), false, false},
      {"gray on gray", scene.draw({{{50, 25, 180, 230}, cv::Scalar::all(130), 5}}), true, false},
  };
  const cv::Rect2d point(160, 120, 0, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const tcv::FourccBuffer frame(c.picture);
    AutoTargetParams params{24};
    cv::Rect2d rect = point;
    EXPECT_EQ(searchTargetAtPoint(params, frame, rect, false), c.found);
    // No case is confident, not even the one that is kept. A find rich in corners thus passes
    // without confidence, while the gray one is found and still rejected.
    EXPECT_FALSE(params.confident);

    EXPECT_EQ(autoTargetMain(frame, rect = point, 24, true, false), c.kept);
    EXPECT_EQ(tcv::takeErrorCode(), c.kept ? tcv::kNoError : tcv::kOperationFailed);
    // With rejection off the same point succeeds in each case, even where the search above found
    // nothing, and the result must still contain the point.
    EXPECT_TRUE(autoTargetMain(frame, rect = point, 24, false, false));
    EXPECT_TRUE(rect.contains(point.tl())) << rect;
  }
}

// Without corners a guess keeps its first size, 186 x 185 once rounded. About a point between two
// rows its odd height is placed by whole halves, 92 above the point: the top is 122.5 - 92 = 30.5,
// which rounds to 31 (by a fractional half it would be 30, and the result one row higher). Placed
// about the point twice with a rounding between, its top then goes to 31.5, 32 and 32.5.
TEST(SearchTargetAtPoint, PlacesAGuessAboutAPointByWholeHalves) {
  const cv::Mat picture = Scene(kFrameSize).draw({{{40, 0, 240, 240}}});
  AutoTargetParams params{24};
  // Only y has a fraction. The width of 186 is even, so x is 160 - 93 = 67 however halves are
  // treated.
  cv::Rect2d rect(160, 122.5, 0, 0);
  ASSERT_TRUE(searchTargetAtPoint(params, tcv::FourccBuffer(picture), rect, true));
  EXPECT_EQ(rect, cv::Rect2d(67, 32.5, 186, 185));
}

}  // namespace
}  // namespace tolvane::test
