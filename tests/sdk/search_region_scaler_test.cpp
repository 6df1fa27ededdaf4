/*
 * Checks how a rectangle in the frame becomes a region and a sampling size, and how points map
 * between the two. The scaler keeps the region, size and scale of the last successful call, which
 * the mapping methods then use. Its flags change how the size is chosen, so a test sets them
 * before the call.
 */
#include "search_region_scaler.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "support/scene.h"

namespace tolvane {
namespace {

const cv::Size kFrame(640, 480);

TEST(SearchRegionScaler, ExpandsThinAndSmallRectanglesMore) {
  // The height grows by 1.25 times itself on each side, 125, and the top is cut off at the frame.
  // The narrow width gets 81.25 per side instead of 50.
  EXPECT_EQ(expandRegion(kFrame, {100, 100, 40, 100}, 1.25, 96), cv::Rect2d(18.75, 0, 202.5, 325));
  EXPECT_EQ(expandRegion(kFrame, {100, 100, 4, 4}, 1, 96), cv::Rect2d(68, 68, 68, 68));
}

TEST(SearchRegionScaler, ChoosesTheSamplingSize) {
  SearchRegionScaler scaler;
  ASSERT_TRUE(scaler.setRegion(kFrame, {600, 400, 100, 100}, 32));
  EXPECT_EQ(scaler.samplingSize, cv::Size(21, 43));
  // Only 40 x 80 of the rectangle lies in the frame, and this visible part fills the whole sample.
  EXPECT_EQ(scaler.toSample(cv::Rect2d(600, 400, 40, 80)), cv::Rect2d(0, 0, 21, 43));
  EXPECT_LT(cv::norm(scaler.toFrame(cv::Point2d(21, 43)) - cv::Point2d(640, 480)), 1e-9);

  ASSERT_TRUE(scaler.setRegion(kFrame, {10, 10, 20, 30}, 32));
  EXPECT_EQ(scaler.samplingSize, cv::Size(20, 30));

  ASSERT_TRUE(scaler.setRegionScaled(kFrame, {100, 100, 64, 16}, {64, 16}, 16));
  // Halving both sides keeps the shape and gives 32 * 8 = 256 pixels, the area of a square of side
  // 16.
  EXPECT_EQ(scaler.samplingSize, cv::Size(32, 8));

  scaler.flags = SearchRegionScaler::kTemplateSize;
  ASSERT_TRUE(scaler.setRegion(kFrame, {10, 10, 20, 30}, 32));
  EXPECT_EQ(scaler.samplingSize, cv::Size(24, 36));

  scaler.flags = SearchRegionScaler::kPerAxis;
  ASSERT_TRUE(scaler.setRegionScaled(kFrame, {100, 100, 64, 32}, {64, 32}, 32));
  EXPECT_EQ(scaler.region, cv::Rect2d(96, 98, 72, 36));
  // Each axis has its own scale, 32 / 64 across and 32 / 32 down, so the 72 x 36 region becomes a
  // square sample.
  EXPECT_EQ(scaler.samplingSize, cv::Size(36, 36));
}

TEST(SearchRegionScaler, RefusesWhatCannotBeSampled) {
  SearchRegionScaler scaler(SearchRegionScaler::kPerAxis);
  EXPECT_FALSE(scaler.setRegion(kFrame, {700, 10, 50, 50}, 32));
  EXPECT_FALSE(scaler.setRegionWithSize(kFrame, {10, 10, 50, 50}, {0, 8}));
  // A tiny side asks for a huge sample, a huge side for an empty one, and NaN for no size at all.
  for (const double side : {0.0, -5.0, 1e-3, 1e-300, 1e300, double{NAN}}) {
    EXPECT_FALSE(scaler.setRegionScaled(kFrame, {0, 0, 640, 480}, {side, side}, 24)) << side;
  }
}

TEST(SearchRegionScaler, KeepsTheColoursBesideTheirHsv) {
  const cv::Mat picture = test::Scene({64, 48}).draw({{{8, 8, 32, 32}, {255, 0, 0}, 0}});
  SearchRegionScaler scaler(SearchRegionScaler::kHsv);
  cv::Mat hsv;
  ASSERT_TRUE(scaler.sampleScaled(tcv::FourccBuffer(picture), hsv, {12, 12, 24, 24}, {24, 24}, 8));
  EXPECT_EQ(cv::mean(scaler.patch), cv::Scalar(255, 0, 0));
  // The sample lies wholly inside the blue object. OpenCV stores hue in 8 bits as half the angle,
  // so 240 degrees becomes 120.
  EXPECT_EQ(cv::mean(hsv), cv::Scalar(120, 255, 255));
}

}  // namespace
}  // namespace tolvane
