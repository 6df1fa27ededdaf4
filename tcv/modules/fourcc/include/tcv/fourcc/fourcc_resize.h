// Cuts a rectangle out of a frame, scales it and converts it, all in one pass.
//
// `rc` is in fractional source pixels, and output pixel centres map to source pixel centres. Every
// resizer asserts that `rc` lies inside the source (inSize) and that it and `dsize` have an area.
// An output of the right size and type is reused; it must not share memory with the source. Chroma
// is always sampled nearest, and is neutral for a source too small to have any.
#pragma once

#include <opencv2/core/mat.hpp>

#include "tcv/fourcc/fourcc.h"

namespace tcv {

// Bilinear, in the source's format. `dsize` must be even wherever that format halves its chroma.
void resizeYUV(const FourccBuffer& src, const cv::Rect2d& rc, FourccBuffer& dst, cv::Size dsize);

// To CV_8UC3, bilinear or nearest.
void resizeToBGRLinear(const FourccBuffer& src, const cv::Rect2d& rc, cv::Mat& dst, cv::Size dsize);
void resizeToBGRNN(const FourccBuffer& src, const cv::Rect2d& rc, cv::Mat& dst, cv::Size dsize);

// Nearest, without conversion: one channel for gray, the three colours in their stored order, or
// Y, U, V.
void resizeToPlainNN(const FourccBuffer& src, const cv::Rect2d& rc, cv::Mat& dst, cv::Size dsize);

// To CV_8UC1, bilinear when `linear` is not 0. The second form takes the whole frame.
void resizeToGray(const FourccBuffer& src, const cv::Rect2d& rc, cv::Mat& dst, cv::Size dsize,
                  int linear);
void resizeToGray(const FourccBuffer& src, cv::Mat& dst, cv::Size dsize, int linear);

}  // namespace tcv
