/*
 * Checks the image helpers against results worked out by hand or computed with OpenCV. Many cases
 * aim at the borders: rectangles that leave the image, matrices that are views into wider ones,
 * and weights or rates at the ends of their range. The helpers that change their argument in place
 * are given a matrix whose expected result was computed beforehand.
 */
#include "otutils.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "support/matrices.h"
#include "support/scene.h"
#include "wild_rects.h"

namespace tolvane {
namespace {

using test::integralOf;
using test::largestDifference;
using test::randomMatrix;

TEST(LearningRateToShift, TakesTheNearestPowerOfTwo) {
  // The shift is the exponent of the nearest power of two, held between 0 and 15. So 0.7 is nearer
  // to 1/2 than to 1 and gives 1, while 0.1 is nearer to 1/8 than to 1/16 and gives 3. Zero and
  // NaN take the slowest rate.
  const std::pair<double, int> cases[] = {{2, 0},    {1, 0},     {0.7, 1},     {0.1, 3},
                                          {0.05, 4}, {1e-4, 13}, {6.1e-5, 14}, {2.9e-5, 15},
                                          {0, 15},   {NAN, 15}};
  for (const auto& [rate, shift] : cases) EXPECT_EQ(learningRateToShift(rate), shift) << rate;
}

TEST(CropFromFrame, FillsWhatLiesOutsideTheFrame) {
  const cv::Mat picture = test::Scene({64, 48}, test::Backdrop::kNoise).draw();
  const tcv::FourccBuffer frame(picture);
  const cv::Rect2d rect(-10, 30, 30, 20);
  cv::Mat expected;
  // The rectangle spans columns -10 to 20 and rows 30 to 50 of a 64 x 48 picture. That leaves 20 x
  // 18 real pixels, with ten black columns on the left and two black rows below.
  cv::copyMakeBorder(picture(cv::Rect(0, 30, 20, 18)), expected, 0, 2, 10, 0,
                     cv::BORDER_CONSTANT | cv::BORDER_ISOLATED);

  // The patch starts at 7, so a pixel left unwritten outside the frame would show up.
  cv::Mat patch(20, 30, CV_8UC3, cv::Scalar::all(7));
  ASSERT_TRUE(cropFromFrame(patch, frame, rect, {30, 20}, 0));
  EXPECT_EQ(largestDifference(patch, expected), 0);

  cv::RNG rng(5);
  cv::RNG twin(5);
  // The twin generator replays the fill, which fixes its order: the full-width bottom strip first,
  // then the left strip beside the picture, one draw per byte, row by row. The Mat_ header shares
  // its pixels with the expected image, so writing through it changes that image.
  for (const cv::Rect strip : {cv::Rect(0, 18, 30, 2), cv::Rect(0, 0, 10, 18)}) {
    for (uint8_t& byte : cv::Mat_<uint8_t>(expected(strip).reshape(1))) byte = twin.next() & 255;
  }
  ASSERT_TRUE(cropFromFrame(patch, frame, rect, {30, 20}, kCropBilinear | kCropRandomFill, &rng));
  EXPECT_EQ(largestDifference(patch, expected), 0);

  // Too large a rectangle for noise.
  ASSERT_TRUE(
      cropFromFrame(patch, frame, {-32, 0, 64, 16}, {16, 4}, kCropGray | kCropRandomFill, &rng));
  EXPECT_EQ(cv::countNonZero(patch.colRange(0, 8)), 0);
  // Four frame pixels go to one patch pixel, so the right half holds 8 x 4 = 32 real pixels.
  EXPECT_EQ(cv::countNonZero(patch.colRange(8, 16)), 32);
}

TEST(CropFromFrame, GivesAWholePatchOrNoneForWildGeometry) {
  const cv::Mat picture = test::Scene({64, 48}).draw();
  for (const cv::Rect2d& rect : test::wildRects(picture.size())) {
    cv::Mat patch;
    const bool cut = cropFromFrame(patch, tcv::FourccBuffer(picture), rect, {16, 8}, kCropBilinear);
    // A refused crop must leave the patch empty, not half prepared.
    EXPECT_EQ(patch.size(), cut ? cv::Size(16, 8) : cv::Size()) << rect;
  }
}

TEST(AddWeighted, AgreesWithOpenCvInEveryDepth) {
  const struct {
    void (*mix)(cv::Mat&, const cv::Mat&, double);
    int type;
    double limit;
    double tolerance;
  } cases[] = {{addWeighted_8u, CV_8UC3, 256, 1},
               {addWeighted_16u, CV_16UC1, 65536, 1},
               {addWeighted_32f, CV_32FC2, 1, 1e-6},
               {addWeighted_64f, CV_64FC1, 1, 1e-15}};
  for (const auto& [mix, type, limit, tolerance] : cases) {
    for (const double alpha : {0.0, 0.125, 1.0}) {
      const cv::Mat src = randomMatrix({19, 5}, type, 1, 0, limit);
      // Unless alpha is 0, the destination is a view into a matrix 22 wide, so its rows are not
      // contiguous and a loop over the whole block would go wrong.
      cv::Mat dst = randomMatrix({alpha == 0 ? 19 : 22, 5}, type, 2, 0, limit).colRange(0, 19);
      cv::Mat expected;
      // This has to be computed before the mix, which overwrites dst.
      cv::addWeighted(dst, 1 - alpha, src, alpha, 0, expected);
      mix(dst, src, alpha);
      EXPECT_LE(largestDifference(dst, expected), tolerance) << type << " " << alpha;
    }
  }

  cv::Mat white(1, 40, CV_8U, cv::Scalar(255));
  addWeighted_8u(white, white.clone(), 1.0 / 256);  // the weights round to 1 and 128
  // Weights of 1 and 128 add up to 129/128, so white becomes 255 * 129 / 128, nearly 257. It has
  // to saturate, since wrapping would turn it almost black.
  EXPECT_EQ(cv::mean(white)[0], 255);
}

TEST(RoiContrast, MeasuresInDeviationsOfTheSurroundings) {
  // Large enough for the sum of squares to pass 32 bits.
  cv::Mat image(600, 600, CV_8U, cv::Scalar(0));
  image.colRange(300, 600).setTo(240);
  const cv::Rect roi(280, 590, 40, 30);
  image(cv::Rect(280, 590, 40, 10)).setTo(180);
  const cv::Mat sums = integralOf(image);

  double mean = 0;
  // The part of the rectangle inside the image covers 20 columns of each half. What surrounds it
  // is therefore half 0 and half 240, with mean 120 and deviation 120, and (180 - 120) / 120 =
  // 0.5.
  EXPECT_DOUBLE_EQ(roiContrast(image, sums, roi, &mean), 0.5);
  EXPECT_EQ(mean, 180);
  EXPECT_DOUBLE_EQ(roiContrastBySums(image, roi), 0.5);
  // Zero stands for no answer: this rectangle is too small, and the next one leaves no
  // surroundings to compare with.
  EXPECT_EQ(roiContrast(image, sums, {290, 592, 3, 3}), 0);
  EXPECT_EQ(roiContrast(image, sums, {-1, -1, 700, 700}), 0);
}

TEST(RefineBoxByEdges, MovesEachEdgeToWhereTheImageFallsOff) {
  cv::Mat image = cv::Mat::zeros(40, 50, CV_8U);
  image(cv::Rect(10, 8, 20, 16)).setTo(200);
  image(cv::Rect(40, 30, 10, 10)).setTo(100);
  const struct {
    cv::Rect start;
    int iterations;
    cv::Rect expected;
  } cases[] = {
      {{14, 12, 10, 8}, 20, {10, 8, 20, 16}}, {{14, 12, 10, 8}, 2, {12, 10, 14, 12}},
      {{7, 6, 26, 20}, 20, {9, 7, 22, 18}},  // shrinking stops a line short
      {{42, 32, 5, 5}, 20, {42, 32, 5, 5}},  // neither strong nor weak
      {{47, 1, 3, 30}, 1, {48, 2, 2, 29}},   // an edge on the border stays
      {{48, 1, 2, 20}, 20, {50, 2, 0, 18}},   {{0, 30, 2, 10}, 20, {0, 31, 0, 9}},
  };
  for (const cv::Mat& input : {image, integralOf(image)}) {
    for (const auto& [start, iterations, expected] : cases) {
      cv::Rect box = start;
      // An emptied box is reported as a failure but is still written back.
      EXPECT_EQ(refineBoxByEdges(input, box, 50, 150, iterations), !expected.empty());
      EXPECT_EQ(box, expected) << start;
    }
  }
}

TEST(GrayStatistics, VariancesAgreeWithOpenCv) {
  const cv::Mat image = randomMatrix({31, 17}, CV_8U, 3, 0, 256);
  const cv::Rect roi(3, 2, 20, 11);
  cv::Mat sums;
  cv::Mat squares;
  cv::integral(image, sums, squares, CV_32S, CV_64F);
  cv::Scalar mean;
  cv::Scalar deviation;
  cv::meanStdDev(image(roi), mean, deviation);
  EXPECT_NEAR(grayVariance(image(roi)), deviation[0] * deviation[0], 1e-6);
  EXPECT_NEAR(roiVariance(sums, squares, roi), deviation[0] * deviation[0], 1e-6);
}

TEST(GrayStatistics, MatchIntensityUndoesAChangeOfExposure) {
  cv::Mat reference(16, 16, CV_8U, cv::Scalar(60));
  reference.rowRange(0, 8).setTo(180);
  // The levels 180 and 60 become 95 and 35, which a gain of 2 and an offset of -10 bring back
  // exactly.
  cv::Mat image = reference / 2 + 5;
  matchIntensity(reference, image);
  EXPECT_EQ(largestDifference(image, reference), 0);
}

}  // namespace
}  // namespace tolvane
