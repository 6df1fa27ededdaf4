// Halving of gray images.
#pragma once

#include <opencv2/core/mat.hpp>

namespace tcv {

// Averages 2 x 2 blocks of a CV_8UC1 image, whose last row and column repeat as far as needed. A
// width or height of 0 means half the source's size, rounded up.
void halfSample(const cv::Mat& src, cv::Mat& dst, int width = 0, int height = 0);

}  // namespace tcv
