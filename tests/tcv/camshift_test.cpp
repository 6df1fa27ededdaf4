/*
 * Checks the limits on termination criteria, then mean shift, then CamShift, which also measures
 * the object's size and angle. The trackers update the window in place, so each test looks at both
 * the return value and the window left behind. The weight images are simple enough for the centre
 * of mass to be worked out by hand.
 */
#include "tcv/video/camshift.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

namespace tolvane::test {
namespace {

using tcv::TermCriteria;

const TermCriteria kTenSteps(TermCriteria::COUNT, 10, 0);

TEST(TermCriteria, GetDefaultsAndLimits) {
  const auto checked = [](TermCriteria criteria) {
    // The arguments are default count, default epsilon, largest count and largest epsilon. A value
    // whose flag is not set is replaced by its default: {1, 500, 7} has only the count flag, so
    // 500 is cut to 100 and 7 gives way to 1.0.
    criteria.check(50, 1.0, 100, 10.0);
    return std::pair(criteria.maxCount, criteria.epsilon);
  };
  EXPECT_EQ(checked({1, 500, 7}), std::pair(100, 1.0));
  EXPECT_EQ(checked({2, 0, 20}), std::pair(50, 10.0));
  EXPECT_EQ(checked({3, 5, 0.5}), std::pair(5, 0.5));
  EXPECT_DEATH(checked({0, 5, 1}), "Neither accuracy nor");
  EXPECT_DEATH(checked({4, 5, 1}), "Unknown type");
  EXPECT_DEATH(checked({1, 0, 1}), "Iterations flag");
  EXPECT_DEATH(checked({2, 5, -1}), "Accuracy flag");
}

TEST(MeanShift, ClimbsOntoABlobInEveryDepth) {
  for (const int depth : {CV_8U, CV_16U, CV_32F, CV_64F}) {
    cv::Mat weights(60, 80, depth, cv::Scalar(0));
    weights({38, 18, 5, 5}) = 200;
    cv::Rect window(20, 8, 20, 12);  // over one corner of the blob
    // Two moves put the window's centre, (30 + 10, 14 + 6), on the blob's centre (40, 20). The
    // third step finds no shift and is not counted.
    EXPECT_EQ(tcv::meanShift(weights, window, kTenSteps), 2);
    EXPECT_EQ(window, cv::Rect(30, 14, 20, 12));
  }
}

TEST(MeanShift, StopsOnTheUnroundedShiftOrAtTheBorder) {
  // The window spans columns 5 to 8 and its centre is column 7, so a weight at 8 asks for a shift
  // of 1 and one at 5 for a shift of -2. With epsilon 1.01 the shift of 1 ends the search at step
  // 0, but the window has still moved to 6.
  const struct {
    int weightAt;
    TermCriteria criteria;
    int iterations, x;
  } cases[] = {{7, kTenSteps, 0, 5},
               {8, kTenSteps, 1, 6},  // a shift of exactly epsilon goes on
               {8, {TermCriteria::EPS, 0, 1.01}, 0, 6},
               {5, kTenSteps, 1, 3},
               {0, kTenSteps, 0, 5}};  // no weight in the window
  for (const auto& c : cases) {
    cv::Mat_<uchar> weights(4, 10, uchar{0});
    weights(2, c.weightAt) = 1;
    cv::Rect window(5, 0, 4, 4);
    EXPECT_EQ(tcv::meanShift(weights, window, c.criteria), c.iterations) << c.weightAt;
    EXPECT_EQ(window, cv::Rect(c.x, 0, 4, 4));
  }

  // The weight pulls towards the corner, but 4 + 6 = 10 already touches both borders, so the
  // window cannot move and the search ends at once.
  cv::Mat_<uchar> corner(10, 10, uchar{0});
  corner(9, 9) = 1;
  cv::Rect window(4, 4, 6, 6);
  EXPECT_EQ(tcv::meanShift(corner, window, kTenSteps), 0);
  EXPECT_EQ(window, cv::Rect(4, 4, 6, 6));
}

TEST(MeanShift, BringsAWindowThatIsOutsideBackIntoTheImage) {
  cv::Rect window(100, 0, 10, 50);
  EXPECT_EQ(tcv::meanShift(cv::Mat::zeros(60, 80, CV_8U), window, kTenSteps), 0);
  // The window is moved to the image's centre, (80 / 2, 60 / 2), and its height is cut to the 30
  // rows below that point. The width comes out as 1 rather than 0.
  EXPECT_EQ(window, cv::Rect(40, 30, 1, 30));
}

TEST(CamShift, MeasuresATiltedEllipse) {
  cv::Mat weights(100, 120, CV_8U, cv::Scalar(0));
  cv::Rect window(35, 25, 44, 44);
  double box[5];
  EXPECT_EQ(tcv::CamShift(weights, window, kTenSteps, box), -1);

  cv::ellipse(weights, {60, 50}, {24, 8}, 30, 0, 360, 255, cv::FILLED);
  ASSERT_GE(tcv::CamShift(weights, window, kTenSteps, box), 0);
  EXPECT_EQ(window.tl(), cv::Point(60 - window.width / 2, 50 - window.height / 2));
  EXPECT_NEAR(window.width, 44, 1);
  EXPECT_NEAR(window.height, 26, 1);
  EXPECT_EQ(cv::Point2d(box[0], box[1]), cv::Point2d(window.tl()));
  // Full axes of the ellipse are 2 * 8 + 1 = 17 and 2 * 24 + 1 = 49 pixels. The short one is
  // stored first, and the angle is the 30 degree tilt plus 90.
  EXPECT_NEAR(box[2], 17, 1);
  EXPECT_NEAR(box[3], 49, 1);
  EXPECT_NEAR(box[4], 120, 1);
}

}  // namespace
}  // namespace tolvane::test
