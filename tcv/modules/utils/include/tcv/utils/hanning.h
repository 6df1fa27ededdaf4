// Hann windows of type CV_32F: 0 at both ends, except that a window of one value is 1.
#pragma once

#include <opencv2/core/mat.hpp>

namespace tcv {

// One column of n values.
cv::Mat hanningWindow1D(int n);

cv::Mat hanningWindow2D(int width, int height);

}  // namespace tcv
