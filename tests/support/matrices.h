// Making and comparing the small matrices that tests of arithmetic work on.
#pragma once

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace tolvane::test {

// Uniform from `low` up to, but not including, `high`.
inline cv::Mat randomMatrix(cv::Size size, int type, int seed, double low = -1, double high = 1) {
  cv::Mat matrix(size, type);
  cv::RNG(seed).fill(matrix, cv::RNG::UNIFORM, low, high);
  return matrix;
}

inline cv::Mat integralOf(const cv::Mat& image) {
  cv::Mat sums;
  cv::integral(image, sums, CV_32S);
  return sums;
}

inline double largestDifference(const cv::Mat& a, const cv::Mat& b) {
  return cv::norm(a, b, cv::NORM_INF);
}

}  // namespace tolvane::test
