/*
 * Checks the rectangle arithmetic on exact numbers: placing a box of bounded aspect about a point,
 * and growing a small box to a least size within an image.
 */
#include "auto_target/boxes.h"

#include <gtest/gtest.h>

namespace tolvane {
namespace {

TEST(RectAroundPoint, BoundsTheAspectAndFollowsThePoint) {
  const cv::Rect wide(0, 0, 100, 20);  // becomes 30 x 20, whose inner part is 24 x 16
  const struct {
    const char* name;
    cv::Rect box;
    cv::Point2d point;
    // In the second case the point is 12 to the right of the centre at x = 50, and the result is
    // centred halfway, at 56. Far points become the centre themselves.
    cv::Rect2d expected;
  } cases[] = {
      {"on the inner part's first pixel", wide, {38, 2}, {35, 0, 30, 20}},
      {"just past the inner part", wide, {62, 10}, {41, 0, 30, 20}},
      {"far in x", wide, {74, 10}, {59, 0, 30, 20}},
      {"far in y", wide, {52, -6}, {37, -16, 30, 20}},
      {"odd sides, halved in whole pixels", {0, 0, 15, 61}, {7, 30}, {0.5, 19.5, 15, 23}},
      {"odd sides about a far point", {0, 0, 15, 61}, {100, 200}, {93, 189, 15, 23}},
      {"without area", {5, 5, 0, 9}, {8, 8}, {8, 8, 0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(rectAroundPoint(c.box, c.point), c.expected) << c.name;
}

TEST(GrowToAtLeast, WidensOnlyShortSidesAndStopsAtTheBorder) {
  EXPECT_EQ(growToAtLeast({11, 3, 9, 15}, {9, 9}, {40, 40}), cv::Rect(11, 3, 9, 15));
  EXPECT_EQ(growToAtLeast({11, 3, 4, 15}, {10, 10}, {40, 40}), cv::Rect(8, 3, 10, 15));
  // Four pixels are added on each side, then cut at the left and bottom borders, so the result may
  // stay below the requested size.
  EXPECT_EQ(growToAtLeast({0, 38, 2, 2}, {10, 10}, {40, 40}), cv::Rect(0, 34, 6, 6));
}

}  // namespace
}  // namespace tolvane
