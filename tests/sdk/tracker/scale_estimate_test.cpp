/*
 * Tests the estimator that finds a target's change of size by correlating samples cut at a ladder
 * of scales. Known growth and shrinking are measured first; then the fast implementation is
 * compared with a plain one, written here with ordinary OpenCV transforms, for its scale, peak and
 * psr. The last test covers failure and a frame without any contrast. An estimator needs a model
 * set and a successful init before it can detect or update.
 */
#include "tracker/scale_estimate.h"

#include <cmath>

#include <gtest/gtest.h>

#include "otutils.h"
#include "support/scene.h"
#include "tcv/core/geometry.h"
#include "tcv/utils/gaussian.h"

namespace tolvane {
namespace {

using tcv::FourccBuffer;

const cv::Rect2d kTarget(50, 40, 64, 48);

cv::Mat draw(double factor) {
  return test::Scene({160, 128}, test::Backdrop::kFlat)
      .draw({{tcv::scaleAboutCentre(kTarget, factor)}});
}

TEST(ScaleEstimator, MeasuresGrowthAndShrinking) {
  ScaleFilterModel model;
  ScaleEstimator estimator;
  estimator.setModel(&model);
  ASSERT_TRUE(estimator.init(FourccBuffer(draw(1)), kTarget));
  for (const double factor : {0.92, 1.1}) {
    ASSERT_TRUE(estimator.detect(FourccBuffer(draw(factor)), kTarget));
    // Answers lie on a ladder of 2 % steps: 1.1 is nearest to 1.02^5 = 1.104, so the tolerance has
    // to cover the rounding.
    EXPECT_NEAR(estimator.scale(), factor, 0.025);
    double peak = 0;
    // Half a percent is well under half a step, so it falls on the same rung and gives the same
    // numbers.
    EXPECT_EQ(estimator.evaluate(estimator.scale() * 1.005, &peak), estimator.psr());
    EXPECT_EQ(peak, estimator.peak());
  }

  ASSERT_TRUE(estimator.update(FourccBuffer(draw(1.1)), kTarget, 1));
  ASSERT_TRUE(estimator.detect(FourccBuffer(draw(1.1)), kTarget));
  // At rate 1 the grown target has replaced the old one and counts as the new size 1.
  EXPECT_EQ(estimator.scale(), 1);
}

// A row for each feature, by OpenCV's transform.
cv::Mat plainSpectrum(const ScaleEstimatorParams& p, const cv::Mat& image) {
  cv::Mat cube, sample, features;
  for (int i = 0; i < p.nScales; ++i) {
    // The middle sample has exponent 0 and so the target's own size; lower indices are smaller,
    // higher ones larger.
    const double factor = std::pow(p.scaleStep, i - p.nScales / 2);
    cropFromFrame(sample, FourccBuffer(image), tcv::scaleAboutCentre(kTarget, factor),
                  {p.sampleSide, p.sampleSide}, p.colour ? 0 : kCropGray);
    // A Hann window over the scales, which is 0 at both ends, combined with the division by 255.
    // The offset below makes a pixel of 128 count as zero.
    const double weight = (1 - std::cos(2 * CV_PI * i / (p.nScales - 1))) / 2 / 255;
    sample.reshape(1, 1).convertTo(features, CV_64F, weight, -128 * weight);
    cube.push_back(features);
  }
  // Samples were stacked one scale to a row. Transposing puts each feature's course over the
  // scales in a row, which is the direction to transform.
  cv::dft(cube.t(), features, cv::DFT_ROWS | cv::DFT_COMPLEX_OUTPUT);
  return features;
}

cv::Mat plainResponse(const ScaleEstimatorParams& p, const cv::Mat& learnt, const cv::Mat& seen) {
  const auto correlation = [&](const cv::Mat& image) {
    cv::Mat products;
    // The last argument conjugates the second spectrum, making this a correlation. For the learnt
    // image with itself it yields the energy, which is real.
    cv::mulSpectrums(plainSpectrum(p, image), plainSpectrum(p, learnt), products, 0, true);
    cv::reduce(products, products, 0, cv::REDUCE_SUM);
    return cv::Mat_<cv::Vec2d>(products);
  };
  const auto energy = correlation(learnt);
  auto spectrum = correlation(seen);
  // Lambda keeps the division bounded at frequencies where the learnt sample has hardly any
  // energy.
  for (int k = 0; k < p.nScales; ++k) spectrum(k) /= energy(k)[0] + p.lambda;
  cv::Mat label, response;
  tcv::gaussian1D(label, CV_64F, p.nScales, p.labelSigma);
  cv::dft(label, label, cv::DFT_COMPLEX_OUTPUT);
  cv::mulSpectrums(spectrum, label, response, 0);
  cv::idft(response, response, cv::DFT_SCALE | cv::DFT_REAL_OUTPUT);
  return response;
}

TEST(ScaleEstimator, AgreesWithAPlainFilter) {
  ScaleEstimatorParams unusual;
  unusual.nScales = 32;
  unusual.sampleSide = 7;
  unusual.colour = 1;
  const cv::Mat learnt = draw(1), seen = draw(0.9);
  for (const ScaleEstimatorParams& params : {ScaleEstimatorParams(), unusual}) {
    const cv::Mat response = plainResponse(params, learnt, seen);
    double peak = 0;
    cv::Point at;
    cv::minMaxLoc(response, nullptr, &peak, nullptr, &at);
    cv::Mat sidelobe(response.size(), CV_8U, 1);
    // The peak and three bins on either side are left out of the mean and deviation that psr is
    // measured against.
    sidelobe.colRange(at.x - 3, at.x + 4) = 0;
    cv::Scalar mean, deviation;
    cv::meanStdDev(response, mean, deviation, sidelobe);

    ScaleFilterModel model;
    ScaleEstimator estimator(params);
    estimator.setModel(&model);
    ASSERT_TRUE(estimator.init(FourccBuffer(learnt), kTarget));
    ASSERT_TRUE(estimator.detect(FourccBuffer(seen), kTarget));
    // Size 1 is at index 16. A target at 0.9 is nearest to 1.02^-5 = 0.906, index 11.
    EXPECT_DOUBLE_EQ(estimator.scale(), std::pow(1.02, at.x - 16));
    EXPECT_NEAR(estimator.peak(), peak, 1e-5);
    EXPECT_NEAR(estimator.psr(), (peak - mean[0]) / deviation[0], 1e-3);
  }
}

TEST(ScaleEstimator, FailsWithoutAModelOrASampleAndIgnoresABlank) {
  const cv::Mat image = draw(1);
  ScaleFilterModel model;
  ScaleEstimator estimator;
  estimator.setModel(&model);
  EXPECT_FALSE(estimator.init(FourccBuffer(image), {10, 10, 0.5, 0.5}));
  EXPECT_FALSE(estimator.detect(FourccBuffer(image), kTarget));
  EXPECT_FALSE(estimator.update(FourccBuffer(image), kTarget, 0.1));

  ASSERT_TRUE(estimator.init(FourccBuffer(image), kTarget));
  EXPECT_FALSE(estimator.detect(FourccBuffer(image), {500, 0, 20, 20}));
  // A uniform 128 leaves nothing after the offset, so there is no peak to follow. The call still
  // succeeds and reports an unchanged scale.
  ASSERT_TRUE(estimator.detect(FourccBuffer(cv::Mat(128, 160, CV_8U, 128)), kTarget));
  EXPECT_EQ(estimator.scale(), 1);
  EXPECT_EQ(estimator.peak(), 0);
  EXPECT_EQ(estimator.psr(), 0);
}

}  // namespace
}  // namespace tolvane
