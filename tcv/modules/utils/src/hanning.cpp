/*
 * Builds Hann windows, the two-dimensional one as the product of a column and a row profile; sizes
 * of 0 or less give an empty matrix.
 */
#include "tcv/utils/hanning.h"

#include <cmath>

namespace tcv {

cv::Mat hanningWindow1D(int n) {
  if (n <= 0) return {};
  cv::Mat window(n, 1, CV_32F);
  auto* values = window.ptr<float>();
  for (int i = 0; i < n; ++i) {
    // Five values give 0, 0.5, 1, 0.5, 0. A single one would divide by n - 1 = 0.
    values[i] = n > 1 ? static_cast<float>((1 - std::cos(2 * CV_PI * i / (n - 1))) / 2) : 1;
  }
  return window;
}

cv::Mat hanningWindow2D(int width, int height) {
  if (width <= 0 || height <= 0) return {};
  const cv::Mat across = hanningWindow1D(width);
  const cv::Mat down = hanningWindow1D(height);
  cv::Mat window(height, width, CV_32F);
  for (int y = 0; y < height; ++y) {
    const float factor = down.at<float>(y);
    const auto* profile = across.ptr<float>();
    auto* row = window.ptr<float>(y);
    for (int x = 0; x < width; ++x) row[x] = factor * profile[x];
  }
  return window;
}

}  // namespace tcv
