#include "auto_target/slic.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "support/matrices.h"

namespace tolvane {
namespace {

cv::Mat noise(cv::Size size, int amplitude) {
  return test::randomMatrix(size, CV_8UC3, 7, 0, amplitude);
}

// Every label from 0 to count - 1 names one 4-connected region, and there are no others.
void expectConnectedRegions(const cv::Mat& labels, int count) {
  size_t covered = 0;
  for (int label = 0; label < count; ++label) {
    cv::Mat components;
    EXPECT_EQ(cv::connectedComponents(labels == label, components, 4), 2) << "label " << label;
    covered += cv::countNonZero(components);
  }
  EXPECT_EQ(covered, labels.total());
}

TEST(Slic, CutsAUniformImageIntoItsGrid) {
  cv::Mat labels;
  ASSERT_EQ(Slic(6, false).getSlicByCount(labels, cv::Mat(70, 70, CV_8UC3, {9, 9, 9}), 50, 40), 49);
  for (int cell = 0; cell < 49; ++cell) {
    EXPECT_EQ(labels.at<int>(5 + cell / 7 * 10, 5 + cell % 7 * 10), cell);
  }
  expectConnectedRegions(labels, 49);
}

TEST(Slic, SuperpixelsFollowAStrongEdge) {
  cv::Mat disc(56, 72, CV_8U, cv::Scalar(0));
  cv::circle(disc, {33, 27}, 17, 255, cv::FILLED);
  cv::Mat image = noise(disc.size(), 20);
  cv::add(image, cv::Scalar(0, 120, 220), image, disc);

  for (const bool useEdge : {false, true}) {
    cv::Mat labels;
    const int count = Slic(6, useEdge).getSlic(labels, image, 80, 40);
    EXPECT_NEAR(count, 50, 10);
    expectConnectedRegions(labels, count);
    int astray = 0;  // only a merged fragment may lie on the wrong side
    for (int label = 0; label < count; ++label) {
      const cv::Mat region = labels == label;
      astray += std::min(cv::countNonZero(region & disc), cv::countNonZero(region & ~disc));
    }
    EXPECT_LT(astray, 30);
  }
}

// A step of 7, so the spatial term's knee lies at 49 / 2 + 1 = 25 squared pixels from a fresh seed
// (not 25.5). Between the seeds at x = 3 and x = 10 of row 3, pixel 6 is 14 (40 / 7)^2 = 457.1
// nearer in space to the left seed and 454 nearer in colour to the right one, and goes left; with a
// knee of 25.5 it would be only 452.7 nearer in space, and go right.
TEST(Slic, SpatialKneeUsesTheWholeHalfOfTheSquaredStep) {
  cv::Mat image(35, 35, CV_8UC3, cv::Scalar::all(0));
  image.at<cv::Vec3b>(3, 3) = {21, 3, 2};
  cv::Mat labels;
  Slic(1, false).getSlic(labels, image, 49, 40);
  EXPECT_EQ(labels.at<int>(3, 6), labels.at<int>(3, 3));
  EXPECT_NE(labels.at<int>(3, 7), labels.at<int>(3, 3));
}

TEST(Slic, CompactnessOutOfRangeMeansForty) {
  const auto segment = [](double compactness) {
    cv::Mat labels;
    Slic(6, false).getSlic(labels, noise({40, 40}, 60), 64, compactness);
    return labels;
  };
  EXPECT_EQ(cv::norm(segment(0.5), segment(40)), 0);
  EXPECT_EQ(cv::norm(segment(100), segment(40)), 0);
  EXPECT_GT(cv::norm(segment(80), segment(40)), 0);
}

// Callers index arrays of `count` entries by label.
TEST(Slic, LabelsStayBelowTheCountWithoutSeedsOrWithOnlyFragments) {
  for (const cv::Size size : {cv::Size(1, 1), {8, 2}, {1, 30}, {3, 3}, {136, 4}, {72, 72}}) {
    SCOPED_TRACE(size);
    cv::Mat labels;
    const int count = Slic(6, true).getSlicByCount(labels, noise(size, 256), 50, 1);
    const cv::Mat valid = (labels >= 0) & (labels < count);
    EXPECT_EQ(cv::countNonZero(valid), size.area());
  }
}

TEST(Slic, DescribesAndDrawsLabels) {
  cv::Mat labels(4, 8, CV_32S, cv::Scalar(0));
  labels.colRange(4, 8) = 2;
  cv::Mat image(4, 8, CV_8UC3, {10, 20, 30});
  image.col(7) = cv::Scalar(13, 100, 30);

  cv::Mat centres;
  cv::Mat colours;
  superpixelMeans(image, labels, 3, centres, colours);
  EXPECT_EQ(centres.at<cv::Point>(2), cv::Point(5, 1));
  EXPECT_EQ(colours.at<cv::Vec3b>(1), cv::Vec3b());
  EXPECT_EQ(getMeanImage(image, labels, 3, colours).at<cv::Vec3b>(3, 4), cv::Vec3b(10, 40, 30));

  const cv::Mat_<cv::Vec3b> drawing = getBoundary(image, labels);
  EXPECT_EQ(drawing(1, 1), cv::Vec3b(10, 20, 30));
  EXPECT_EQ(drawing(1, 2), cv::Vec3b::all(0));
  EXPECT_EQ(drawing(1, 3), cv::Vec3b::all(255));
  EXPECT_EQ(drawing(1, 4), cv::Vec3b::all(0));
}

}  // namespace
}  // namespace tolvane
