// Both Sobel derivatives of an 8-bit image at once: channel 2k of the output is dx of source
// channel k, and channel 2k + 1 is its dy.
#pragma once

#include <opencv2/core/mat.hpp>

namespace tcv {

// `ddepth` is CV_16S or CV_32F. The border is cv::BORDER_REFLECT_101.
void Sobel3x3(const cv::Mat& src, cv::Mat& dst, int ddepth);

// `ddepth` is CV_16S.
void Sobel5x5(const cv::Mat& src, cv::Mat& dst, int ddepth, int borderType);

}  // namespace tcv
