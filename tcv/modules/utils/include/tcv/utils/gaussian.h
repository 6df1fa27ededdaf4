// Gaussian bells, as windows and as labels. They are not normalised: the peak, 1, lies at index
// n / 2, and `sigma` is in units of that distance. `dsttype` is CV_32F or CV_64F.
#pragma once

#include <opencv2/core/mat.hpp>

namespace tcv {

// One row of n values.
void gaussian1D(cv::Mat& dst, int dsttype, int n, double sigma);

// The product of a bell along each axis. Asserts that the size has an area.
void gaussian2D(cv::Mat& dst, int dsttype, cv::Size nsamples, double sigma);
void gaussian2D(cv::Mat& dst, int dsttype, int n, double sigma);

}  // namespace tcv
