/*
 * Checks the colour helpers used to separate a target from its surroundings: an edge-preserving
 * filter, a colour difference, a channel histogram and a map of likeness to the target's colours.
 * The filter is compared with a slow, direct implementation that must agree to the last bit; the
 * others are compared with small hand-computed results.
 */
#include "auto_target/otutils_clr.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

namespace tolvane {
namespace {

// One pass, summing every window pixel by pixel.
cv::Mat plainSideFilter(const cv::Mat& image, int r) {
  // Four quadrants and four halves, relative to the pixel. The pixel itself lies only in windows
  // that reach right or down from it, since a window starting at -r with side r ends one short of
  // it.
  const cv::Rect windows[] = {{-r, -r, r, r},     {0, -r, r, r},      {-r, 0, r, r},
                              {0, 0, r, r},       {-r, -r, 2 * r, r}, {-r, 0, 2 * r, r},
                              {-r, -r, r, 2 * r}, {0, -r, r, 2 * r}};
  cv::Mat result(image.size(), CV_8UC3);
  for (int y = 0; y < image.rows; ++y) {
    for (int x = 0; x < image.cols; ++x) {
      int bestError[3] = {INT_MAX, INT_MAX, INT_MAX};
      for (const cv::Rect& window : windows) {
        const cv::Rect visible = (window + cv::Point(x, y)) & cv::Rect({}, image.size());
        // Pixels outside the image count as zero, while the divisor below stays that of the full
        // window, so results darken near the border.
        const cv::Scalar sums = visible.empty() ? cv::Scalar() : cv::sum(image(visible));
        for (int c = 0; c < 3; ++c) {
          // Halves hold twice as many pixels as quadrants. Dividing in integers brings both to the
          // scale of r * r pixels before they are compared.
          const int sum = static_cast<int>(sums[c]) / (window.area() / (r * r));
          const int error = std::abs(sum - r * r * image.at<cv::Vec3b>(y, x)[c]);
          // On a tie the earlier window wins, so the order of the table is part of the result.
          // Each channel picks its window on its own.
          if (error >= bestError[c]) continue;
          bestError[c] = error;
          result.at<cv::Vec3b>(y, x)[c] = static_cast<uchar>(sum / (r * r));
        }
      }
    }
  }
  return result;
}

TEST(SideFilter, EqualsThePlainDefinition) {
  cv::Mat whole(17, 25, CV_8UC3);
  cv::RNG(3).fill(whole, cv::RNG::UNIFORM, 0, 256);
  const cv::Mat image = whole(cv::Rect(2, 2, 21, 13));  // what lies around a view must not leak in
  // With radius 15 the windows are larger than the 21 x 13 view.
  for (const int radius : {1, 2, 6, 15}) {
    const cv::Mat expected = plainSideFilter(plainSideFilter(image, radius), radius);
    EXPECT_EQ(cv::norm(smoothBySideFilter(image, radius, 2), expected), 0) << "radius " << radius;
  }
  EXPECT_TRUE(smoothBySideFilter(cv::Mat(), 3, 1).empty());
}

TEST(CompareDiff, TriplesTheLargestChannelDifference) {
  const cv::Mat image(1, 4, CV_8UC3, {100, 100, 100});
  const cv::Mat other = cv::Mat_<cv::Vec3b>(
      {1, 4}, {{100, 100, 100}, {184, 90, 100}, {101, 93, 102}, {100, 100, 14}});
  // The largest differences are 0, 84, 7 and 86; tripled they give 0, 252, 21 and 258, which
  // saturates at 255.
  EXPECT_EQ(std::vector<uchar>(compareDiff(image, other)), (std::vector<uchar>{0, 252, 21, 255}));
}

TEST(RegionColorHist, CountsEachChannelInThousandths) {
  cv::Mat image(4, 6, CV_8UC3, {31, 32, 255});
  image.col(4) = cv::Scalar(64, 32, 255);
  std::vector<int> expected(24);
  // The region holds 8 pixels, hence 24 channel samples. In the first channel six fall into bin 0
  // (6 / 24 = 250 thousandths) and two into bin 2 (83.3, truncated to 83).
  expected[0] = 250;
  expected[2] = 83;
  expected[8 + 1] = expected[16 + 7] = 333;
  EXPECT_EQ(std::vector<int>(regionColorHist(image, {1, 1, 4, 2})), expected);
}

TEST(ColourPrior, RanksRegionsByTheChannelsTheyShareWithTheBox) {
  cv::Mat image(70, 70, CV_8UC3, {200, 200, 20});
  const cv::Rect box(10, 10, 20, 20);
  image(box) = cv::Scalar(20, 20, 220);
  image(cv::Rect(40, 10, 20, 20)) = cv::Scalar(20, 20, 220);
  image(cv::Rect(10, 40, 20, 20)) = cv::Scalar(20, 200, 220);

  const cv::Mat_<uchar> prior = analyzeTargetColors(image, box);
  EXPECT_EQ(prior(20, 20), 255);
  EXPECT_EQ(prior(20, 50), 255);
  EXPECT_NEAR(prior(50, 20), 170, 1);  // two channels of three
  EXPECT_EQ(prior(50, 50), 0);

  // Only column 69 of row 0 lies inside the image.
  EXPECT_FALSE(analyzeTargetColors(image, {69, -5, 9, 6}).empty());  // one pixel is enough
  EXPECT_TRUE(analyzeTargetColors(image, {70, 0, 9, 9}).empty());
}

}  // namespace
}  // namespace tolvane
