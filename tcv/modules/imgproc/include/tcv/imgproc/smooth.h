// The 3 x 3 box filter.
#pragma once

#include <opencv2/core/mat.hpp>

namespace tcv {

// Sums each neighbourhood, wrapping, or with `normalize` averages it, truncating. The depths are 8U
// to 8U, 16U or 16S, 32S to 32S and 32F to 32F. Border types 0 and 1 both repeat the edge; the
// others are those of borderInterpolate_. `src` may be `dst`.
void boxFilter3x3(const cv::Mat& src, cv::Mat& dst, int ddepth, bool normalize, int borderType);

}  // namespace tcv
