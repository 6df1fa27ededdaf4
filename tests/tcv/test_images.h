// Random pictures, exact comparison and the per-pixel rules that the row code is held against.
#pragma once

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

namespace tolvane::test {

// A part of a larger matrix, so that its rows are neither aligned nor adjacent.
inline cv::Mat randomImage(cv::Size size, int type, double low = 0, double high = 256) {
  cv::Mat whole(size + cv::Size(3, 0), type);
  cv::RNG(size.area() + type).fill(whole, cv::RNG::UNIFORM, low, high);
  return whole.colRange(1, size.width + 1);
}

inline testing::AssertionResult same(const cv::Mat& actual, const cv::Mat& expected,
                                     double tolerance = 0) {
  if (actual.size() != expected.size() || actual.type() != expected.type()) {
    return testing::AssertionFailure()
           << actual.size() << " of type " << actual.type() << " instead of " << expected.size()
           << " of type " << expected.type();
  }
  const double difference = cv::norm(actual, expected, cv::NORM_INF);
  if (difference <= tolerance) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "differs by up to " << difference;
}

// An image whose pixel (x, y) is `rule(x, y)`.
template <typename Rule>
cv::Mat imageOf(cv::Size size, Rule rule) {
  cv::Mat_<decltype(rule(0, 0))> image(size);
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) image(y, x) = rule(x, y);
  }
  return image;
}

inline int naiveNearest(double position, int length) {
  return std::min(length - 1, position > 0 ? static_cast<int>(position + 0.5) : 0);
}

// Interpolates `valueAt(index)` along one axis.
template <typename ValueAt>
int naiveLinear(double position, int length, ValueAt valueAt) {
  if (length == 1) return valueAt(0);
  position = std::clamp(position, 0.0, length - 1.0);
  const int first = std::min(length - 2, static_cast<int>(position));
  const int a = valueAt(first);
  return a +
         (((valueAt(first + 1) - a) * static_cast<int>(std::lround((position - first) * 2048))) >>
          11);
}

inline uint8_t naiveGray(cv::Vec3b bgr) {
  return (934 * bgr[0] + 4809 * bgr[1] + 2449 * bgr[2] + 4096) >> 13;
}

inline cv::Vec3b naiveBgr(cv::Vec3b yuv) {
  const int y = yuv[0], u = yuv[1] - 128, v = yuv[2] - 128;
  return cv::Vec3i(y + ((14573 * u + 4096) >> 13), y + ((-2829 * u - 5872 * v + 4096) >> 13),
                   y + ((11530 * v + 4096) >> 13));
}

}  // namespace tolvane::test
