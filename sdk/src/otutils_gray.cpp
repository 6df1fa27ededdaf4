#include <algorithm>
#include <array>
#include <cstdlib>
#include <numeric>

#include "otutils.h"

namespace tolvane {
namespace {

// The sum of term(level) over the counted pixels.
template <typename Term>
auto sumOverPixels(const GrayHistogram& counts, Term term) {
  decltype(term(0)) sum = 0;
  for (int level = 0; level < 256; ++level) sum += term(level) * counts[level];
  return sum;
}

int countOf(const GrayHistogram& counts) {
  return std::accumulate(counts.begin(), counts.end(), 0);
}

// Levels that fewer than eight pixels have drop out.
GrayHistogram reducedHistogram(const cv::Mat& image) {
  GrayHistogram counts;
  grayHistogram(image, counts);
  for (int& count : counts) count >>= 3;
  return counts;
}

struct Intensity {
  Intensity(const GrayHistogram& counts, int divisor)
      : mean(sumOverPixels(counts, [](int64_t level) { return level; }) / divisor),
        deviation(sumOverPixels(counts, [this](int level) { return std::abs(level - mean); }) /
                  divisor) {}

  int64_t mean;
  int64_t deviation;
};

}  // namespace

void grayHistogram(const cv::Mat& image, GrayHistogram& counts) {
  counts.fill(0);
  for (int y = 0; y < image.rows; ++y) {
    const uint8_t* pixels = image.ptr(y);
    for (int x = 0; x < image.cols; ++x) ++counts[pixels[x]];
  }
}

void histogramMeanVariance(const GrayHistogram& counts, double* mean, double* variance,
                           int* total) {
  const int count = countOf(counts);
  const int divisor = std::max(count, 1);
  const double average = sumOverPixels(counts, [](double level) { return level; }) / divisor;
  const auto squaredDeviation = [&](double level) { return (level - average) * (level - average); };
  if (total) *total = count;
  if (mean) *mean = average;
  if (variance) *variance = sumOverPixels(counts, squaredDeviation) / divisor;
}

double grayVariance(const cv::Mat& image) {
  GrayHistogram counts;
  grayHistogram(image, counts);
  double variance = 0;
  histogramMeanVariance(counts, nullptr, &variance, nullptr);
  return variance;
}

double roiVariance(const cv::Mat& sumIntegral, const cv::Mat& squareIntegral, const cv::Rect& roi) {
  const int count = std::max(roi.area(), 1);
  const double sum = integralSum(sumIntegral, roi);
  return (integralSum<double>(squareIntegral, roi) - sum * sum / count) / count;
}

void matchIntensity(const cv::Mat& reference, cv::Mat& image) {
  cv::Mat part = image(cv::Rect({}, reference.size()));
  const GrayHistogram referenceCounts = reducedHistogram(reference);
  const int divisor = std::max(countOf(referenceCounts), 1);
  const Intensity wanted(referenceCounts, divisor);
  const Intensity present(reducedHistogram(part), divisor);

  const int64_t gain = wanted.deviation * 1024 / std::max<int64_t>(present.deviation, 1);
  std::array<uint8_t, 256> table;
  for (int level = 0; level < 256; ++level) {
    const int64_t mapped = wanted.mean + ((gain * (level - present.mean) + 512) >> 10);
    table[level] = static_cast<uint8_t>(std::clamp<int64_t>(mapped, 0, 255));
  }
  for (int y = 0; y < part.rows; ++y) {
    uint8_t* pixels = part.ptr(y);
    for (int x = 0; x < part.cols; ++x) pixels[x] = table[pixels[x]];
  }
}

}  // namespace tolvane
