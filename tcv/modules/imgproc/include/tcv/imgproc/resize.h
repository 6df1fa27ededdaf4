// Resizing of integer matrices on the sampling grid and with the fixed-point weights of the frame
// resizers, so the results are not those of cv::resize. `src` may be `dst`.
#pragma once

#include <opencv2/core/mat.hpp>

namespace tcv {

enum Interpolation : int {
  kInterNearest = 0,
  kInterLinear = 1,  // CV_8U only; an exact halving averages 2 x 2 blocks
  kInterArea = 2,    // bilinear when enlarging
};

// To `dsize`, or by the factors `fx` and `fy` when that is empty.
void resize(const cv::Mat& src, cv::Mat& dst, cv::Size dsize, double fx = 0, double fy = 0,
            int interpolation = kInterLinear);

// Samples `srect`, which is in fractional pixels and must lie inside `src`.
void resize(const cv::Mat& src, cv::Mat& dst, const cv::Rect2d& srect, cv::Size dsize,
            int interpolation);

}  // namespace tcv
