/*
 * Checks the colour-based box search on one synthetic patch, where the true object is known to the
 * pixel. modelOfPatch supplies the model with the patch in HSV and BGR. Each test then builds the
 * colour mask from a box before it searches or scores with that box.
 */
#include "auto_target/auto_target_model.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

namespace tolvane {
namespace {

const cv::Rect kObject(26, 22, 20, 26);

// A red object on two shades of blue.
AutoTargetModel modelOfPatch() {
  cv::Mat bgr(72, 72, CV_8UC3, {200, 90, 40});
  // The shade changes at row 36, inside the object's rows 22 to 48, so the object borders on both
  // blues.
  bgr.rowRange(0, 36) = cv::Scalar(150, 70, 40);
  bgr(kObject) = cv::Scalar(30, 30, 220);
  cv::Mat hsv;
  cv::cvtColor(bgr, hsv, cv::COLOR_BGR2HSV);
  AutoTargetModel model;
  model.setImages(hsv, bgr);
  return model;
}

TEST(AutoTargetModel, CoarseSearchGrowsABoxToTheObjectsEdges) {
  AutoTargetModel model = modelOfPatch();
  // Lies wholly inside the object, so all four edges have to move outwards.
  const cv::Rect start(29, 30, 12, 12);
  model.computeColorMask(start);
  SearchCandidate candidate;
  ASSERT_TRUE(model.coarseSearch(candidate, start, 1, 1));
  EXPECT_EQ(candidate.rect, cv::Rect2d(kObject));

  ASSERT_TRUE(model.coarseSearch(candidate, start, 0, 1));
  EXPECT_EQ(candidate.rect, cv::Rect2d(25, 21, 22, 28)) << "pass 0 adds a pixel all round";
}

TEST(AutoTargetModel, SizeSearchScoresTheObjectAboveAPartOfItAndTheBackground) {
  AutoTargetModel model = modelOfPatch();
  const auto score = [&](const cv::Rect& box) {
    SearchCandidate candidate;
    model.computeColorMask(box);
    EXPECT_TRUE(model.sizeSearch(candidate, box));
    return candidate;
  };
  const SearchCandidate object = score(kObject);
  EXPECT_GT(object.meanInside, 250);
  EXPECT_GT(object.contrast, 10);
  // The box doubled about its centre is 40 x 52 = 2080 pixels, all within the patch, and the
  // divisor is one more.
  EXPECT_DOUBLE_EQ(object.coverage, std::exp(0.75 * (2080.0 / 2081 - 1)));
  EXPECT_LT(score({28, 24, 14, 14}).contrast, 1.4);

  const SearchCandidate corner = score({0, 0, 12, 12});
  EXPECT_EQ(corner.contrast, 0);
  // Doubled, the corner box spans -6 to 18, so only 18 x 18 of its 576 pixels are visible and
  // coverage falls to about 0.72.
  EXPECT_DOUBLE_EQ(corner.coverage, std::exp(0.75 * (18.0 * 18 / 577 - 1)));
}

TEST(AutoTargetModel, BoxesWithoutAPixelFailAndLeaveTheRectangle) {
  AutoTargetModel model = modelOfPatch();
  // One box has no width, one starts just past the right edge and one ends before the patch
  // begins.
  for (const cv::Rect& box : {cv::Rect(30, 30, 0, 9), {72, 30, 9, 9}, {-40, -40, 9, 9}}) {
    SCOPED_TRACE(box);
    // Starts with nonzero values, so that a contrast reset to 0 and an untouched rectangle can
    // both be seen.
    SearchCandidate candidate{{1, 2, 3, 4}, 200, 3, 1};
    model.computeColorMask(box);
    EXPECT_FALSE(model.sizeSearch(candidate, box));
    EXPECT_EQ(candidate.contrast, 0);
    EXPECT_FALSE(model.coarseSearch(candidate, box, 0, 2));
    EXPECT_EQ(candidate.rect, cv::Rect2d(1, 2, 3, 4));
  }
}

}  // namespace
}  // namespace tolvane
