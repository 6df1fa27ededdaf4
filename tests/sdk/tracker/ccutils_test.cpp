/*
 * Checks the building blocks of a correlation filter against slow or direct computations of the
 * same result. Channels are stacked as planes below one another in a single matrix, so most
 * helpers need the height of one plane to tell them apart. The filter tests work on spectra and
 * transform them back before comparing.
 */
#include "tracker/ccutils.h"

#include <cmath>

#include <gtest/gtest.h>

#include "support/matrices.h"

namespace tolvane {
namespace {

using test::randomMatrix;

cv::Mat spectrumOf(const cv::Mat& planes, int H) {
  cv::Mat spectrum;
  dftChannels(spectrum, planes, H);
  return spectrum;
}

double relativeError(const cv::Mat& actual, const cv::Mat& expected) {
  // The largest difference is divided by the largest expected value, so a limit means the same at
  // any magnitude.
  return cv::norm(actual, expected, cv::NORM_INF | cv::NORM_RELATIVE);
}

TEST(FeaturePlanes, StackTheChannelsInOrder) {
  const cv::Size size(19, 5);
  const cv::Mat window = randomMatrix(size, CV_32F, 1, 0, 1);
  for (const int type : {CV_8UC1, CV_8UC3}) {
    const cv::Mat patch = randomMatrix(size, type, 2, 0, 256);
    cv::Mat features, planes;
    patchToFeatures(features, patch, window);
    patchToPlanes(planes, patch);
    ASSERT_EQ(features.size(), cv::Size(size.width, size.height * patch.channels()));
    for (int c = 0; c < patch.channels(); ++c) {
      cv::Mat value;
      cv::extractChannel(patch, value, c);
      value.convertTo(value, CV_32F);
      const cv::Range rows(c * size.height, (c + 1) * size.height);
      // The two forms differ: features are centred on 128 and weighted by the window, which all
      // channels share, while planes are centred on a half and not weighted.
      EXPECT_LT(relativeError(features.rowRange(rows), window.mul((value - 128) / 255)), 1e-6);
      EXPECT_LT(relativeError(planes.rowRange(rows), value / 255 - 0.5), 1e-6);
    }
  }
}

TEST(Spectra, ProductsAreSummedOverThePlanes) {
  const cv::Mat a = randomMatrix({5, 9}, CV_32FC2, 1);
  const cv::Mat b = randomMatrix({5, 9}, CV_32FC2, 2);
  for (const bool conjugate : {false, true}) {
    cv::Mat products, sum;
    cv::mulSpectrums(a, b, products, 0, conjugate);
    // Nine rows with a plane height of 3 make three planes, whose products are added into a single
    // one of three rows.
    mulSpectrums(3, a, b, sum, conjugate);
    const cv::Mat expected =
        products.rowRange(0, 3) + products.rowRange(3, 6) + products.rowRange(6, 9);
    EXPECT_LT(relativeError(sum, expected), 1e-6);
  }
}

TEST(Spectra, DivisionUndoesAProductAndSurvivesAZero) {
  cv::Mat a = randomMatrix({5, 3}, CV_32FC2, 1);
  cv::Mat b = randomMatrix({5, 3}, CV_32FC2, 2);
  b.at<cv::Vec2f>(0, 1) = b.at<cv::Vec2f>(2, 4) = {0, 0};
  cv::Mat quotient;
  mulDivSpectrums(quotient, a, b, b);
  // Where the divisor is zero the quotient has to be zero, not NaN. The expected values are
  // cleared only now, so that the division itself met a numerator that was not zero.
  a.at<cv::Vec2f>(0, 1) = a.at<cv::Vec2f>(2, 4) = {0, 0};
  EXPECT_TRUE(cv::checkRange(quotient));
  EXPECT_LT(relativeError(quotient, a), 1e-5);
}

TEST(GaussianKernel, IsTheKernelOfEveryCyclicShift) {
  constexpr int kSide = 8;
  constexpr double kSigma = 0.7;
  const cv::Mat x = randomMatrix({kSide, 2 * kSide}, CV_32F, 1);
  const cv::Mat other = randomMatrix({kSide, 2 * kSide}, CV_32F, 2);
  for (const cv::Mat& given : {other, cv::Mat()}) {
    const cv::Mat& y = given.empty() ? x : given;
    cv::Mat_<float> expected(kSide, kSide);
    // Shift numbers count row by row through the 8 x 8 result: 50 stands for 6 rows down and 2
    // columns across.
    for (int shift = 0; shift < kSide * kSide; ++shift) {
      double distance = 0;
      for (int row = 0; row < x.rows; ++row) {
        // Rows wrap within their own plane. With 6 rows of shift, row 10 goes to 8 + (10 + 6) % 8
        // = 8 and never into the first plane.
        const int shiftedRow = row / kSide * kSide + (row + shift / kSide) % kSide;
        for (int col = 0; col < kSide; ++col) {
          distance +=
              std::pow(x.at<float>(shiftedRow, (col + shift) % kSide) - y.at<float>(row, col), 2);
        }
      }
      // The distance is divided by the number of values in both planes, 128, not by those of one.
      expected(shift) = static_cast<float>(std::exp(-distance / (kSigma * kSigma * x.total())));
    }
    cv::Mat kf, kernel;
    // An empty second input stands for the first one compared with itself.
    GaussianKernel().apply(kf, kSigma, kSide, kSide, x, spectrumOf(x, kSide), given,
                           given.empty() ? cv::Mat() : spectrumOf(given, kSide));
    cv::idft(kf, kernel, cv::DFT_SCALE | cv::DFT_REAL_OUTPUT);
    EXPECT_LT(relativeError(kernel, expected), 1e-5);
  }
}

TEST(MaskedFilter, IsZeroOutsideItsSupport) {
  const cv::Mat xf = spectrumOf(randomMatrix({8, 16}, CV_32F, 1), 8);
  cv::Mat h, den, filter;
  computeFilterTerms(8, 8, h, den, spectrumOf(gaussianLabel(8, 8, 0.3, false), 8), xf);
  cv::Mat mask = cv::Mat::zeros(8, 8, CV_8U);
  mask(cv::Rect(1, 2, 5, 3)) = 1;
  // The filter is solved in place, so h holds the result for both planes from here on.
  solveMaskedFilter(h, den, 0.02, mask);
  for (const int top : {0, 8}) {
    cv::idft(h.rowRange(top, top + 8), filter, cv::DFT_SCALE | cv::DFT_REAL_OUTPUT);
    // Going through spectra leaves rounding errors, so zero means tiny beside the filter's largest
    // value.
    EXPECT_LT(cv::norm(filter, cv::NORM_INF, mask == 0), 1e-5 * cv::norm(filter, cv::NORM_INF));
  }
}

TEST(NormalizedCorrelation, IsTheCosineAlsoOfViews) {
  const cv::Mat a = randomMatrix({13, 7}, CV_32F, 1);
  // This is a view into wider rows, so its values are not contiguous. The clone below holds the
  // same values without gaps, and both must agree.
  const cv::Mat b = randomMatrix({20, 7}, CV_32F, 2).colRange(3, 16);
  // The constant is added above and below the line, which keeps the quotient defined for empty
  // signals.
  const double expected = (a.dot(b) + 0.02) / (cv::norm(a) * cv::norm(b) + 0.02);
  EXPECT_NEAR(normalizedCorrelation(a, b, 0.02), expected, 1e-6);
  EXPECT_NEAR(normalizedCorrelation(a, b.clone(), 0.02), expected, 1e-6);
}

TEST(GaussianLabel, TheEvenFormIsSymmetric) {
  const cv::Mat label = gaussianLabel(8, 6, 0.5, true);
  cv::Mat turned;
  // Turning by 180 degrees maps cell (4, 3) to (3, 2), so only a label centred between the four
  // middle cells stays the same.
  cv::flip(label, turned, -1);
  EXPECT_LT(relativeError(turned, label), 1e-6);
}

}  // namespace
}  // namespace tolvane
