// What lies beyond an image's edge, and painting along that edge.
#pragma once

#include <opencv2/core/mat.hpp>

namespace tcv {

// The index in [0, len) that stands for `p` under cv::BORDER_REFLECT, BORDER_WRAP or
// BORDER_REFLECT_101. Any other type ends the process.
int borderInterpolate_(int p, int len, int borderType);

// Paints four strips in place. A negative `bottom` or `left` means `top`, a negative `right` means
// `left`.
void fillBorder(cv::Mat& dst, int top, int bottom, int left, int right, const cv::Scalar& value);

}  // namespace tcv
