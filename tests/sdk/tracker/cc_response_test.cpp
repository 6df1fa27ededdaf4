/*
 * Checks the peak of a correlation response, its offset from the middle of the map and its ratio
 * to the values around it. The expected ratios come from OpenCV's masked statistics or from maps
 * simple enough to do by hand. Scoring a rectangle reuses the integral image that the analysis
 * produced.
 */
#include "tracker/cc_response.h"

#include <cmath>

#include <gtest/gtest.h>

namespace tolvane {
namespace {

ResponsePeak analyze(const cv::Mat& response, double scale = kUnscaledPsr, bool subPixel = false) {
  ResponsePeak r;
  analyzeResponse(response, r.integral, &r.peak, &r.psr, &r.offset, scale, subPixel);
  return r;
}

TEST(Response, TheRatioMatchesMaskedStatistics) {
  const struct {
    cv::Point peak;
    double floor, scale;
    cv::Rect region, window;
  } cases[] = {
      {{16, 12}, -0.2, -1, {0, 0, 32, 24}, {14, 10, 5, 5}},
      {{31, 1}, -0.2, -1, {15, 0, 17, 13}, {29, 0, 3, 4}},
      {{10, 15}, 0.15, -1, {0, 3, 26, 21}, {8, 13, 5, 5}},  // the mean outweighs the deviation
      {{10, 15}, -0.2, 4, {0, 3, 26, 21}, {6, 12, 9, 7}},
  };
  for (const auto& c : cases) {
    cv::Mat response(24, 32, CV_32F);
    cv::RNG(1).fill(response, cv::RNG::UNIFORM, c.floor, 0.2);
    response.at<float>(c.peak) = 1;
    cv::Mat sidelobe = cv::Mat::zeros(response.size(), CV_8U);
    sidelobe(c.region) = 1;
    // The window around the peak is cleared after the region is set, or the peak would count among
    // its own surroundings.
    sidelobe(c.window) = 0;
    cv::Scalar mean, deviation;
    cv::meanStdDev(response, mean, deviation, sidelobe);

    const ResponsePeak r = analyze(response, c.scale);
    EXPECT_EQ(r.offset, cv::Point2d(c.peak - cv::Point(16, 12)));
    // The divisor is the larger of mean and deviation, so a raised but even floor also lowers the
    // ratio.
    EXPECT_NEAR(r.psr, std::abs(c.scale) * (1 - mean[0]) / std::max(mean[0], deviation[0]), 1e-4);
  }
}

TEST(Response, FlatMapsSpikesAndTies) {
  cv::Mat_<float> response(32, 32, 0.f);
  EXPECT_EQ(analyze(response).offset, cv::Point2d());
  EXPECT_EQ(analyze(response).psr, 0);

  response(10, 20) = 1;
  EXPECT_DOUBLE_EQ(analyze(response, 4).psr, 1 / 0.01375);

  response(11, 19) = 1;
  response(10, 21) = -5;
  // Of two equal peaks the first in row order wins: column 20 - 16 = 4, row 10 - 16 = -6.
  EXPECT_EQ(analyze(response).offset, cv::Point2d(4, -6));
  // The refined peak lies midway between the two, and the negative neighbour has no pull on it.
  EXPECT_EQ(analyze(response, kUnscaledPsr, true).offset, cv::Point2d(3.5, -5.5));
}

TEST(Response, ARectangleIsScoredNearItsCentreOrNotAtAll) {
  cv::Mat_<float> response(32, 32, 0.01f);
  response(5, 31) = 0.5f;
  response(20, 8) = 1;
  const cv::Mat integral = analyze(response).integral;
  double peak = 0;
  // The centre (33, 5) lies just outside, but the 0.5 in column 31 is near enough, giving (0.5 -
  // 0.01) / 0.01 = 49. The higher peak elsewhere is ignored. A start at 29 puts the centre one
  // column too far.
  EXPECT_NEAR(psrAtRect(response, integral, {28, 0, 10, 10}, &peak), 49, 0.01);
  EXPECT_EQ(peak, 0.5);
  for (const double x : {29.0, -8.0, 1e300, -1e300}) {
    EXPECT_EQ(psrAtRect(response, integral, {x, 0, 10, 10}, &peak), 0);
    EXPECT_EQ(peak, -1);
  }
}

}  // namespace
}  // namespace tolvane
