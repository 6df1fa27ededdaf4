// Matrix arithmetic where the library differs from OpenCV: 8-bit and 16-bit sums wrap instead of
// saturating, and conversions round ties away from zero. `dst` may be one of the operands.
#pragma once

#include <opencv2/core/mat.hpp>

namespace tcv {

// The matrices have one size and type. Where the CV_8U `mask`, unless empty, is 0, `dst` keeps its
// elements (zeros if it had to be created). Wider depths follow OpenCV.
void add(const cv::Mat& a, const cv::Mat& b, cv::Mat& dst, const cv::Mat& mask = {});
void add(const cv::Mat& a, const cv::Scalar& b, cv::Mat& dst, const cv::Mat& mask = {});
void subtract(const cv::Mat& a, const cv::Mat& b, cv::Mat& dst, const cv::Mat& mask = {});
void subtract(const cv::Mat& a, const cv::Scalar& b, cv::Mat& dst, const cv::Mat& mask = {});
void subtract(const cv::Scalar& a, const cv::Mat& b, cv::Mat& dst, const cv::Mat& mask = {});

// dst = src * alpha + beta, in `depth` (negative: that of `src`), saturated. As in OpenCV the
// product and the sum are floats unless one of the depths is CV_32S or CV_64F.
void convertTo(const cv::Mat& src, cv::Mat& dst, int depth, double alpha = 1, double beta = 0);

}  // namespace tcv
