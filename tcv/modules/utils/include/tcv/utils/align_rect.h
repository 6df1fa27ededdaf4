// Snaps rectangles to the coordinates that subsampled formats and vector code like.
#pragma once

#include <opencv2/core/types.hpp>

namespace tcv {

// Adds a margin, clips to the image and rounds every edge down to even.
void expandRectToEven(cv::Rect& dst, const cv::Rect& src, int imageWidth, int imageHeight,
                      int margin);

// Clips to the image; left and right go to the nearest multiple of 8 inside it, top and bottom down
// to even.
void alignRectX8Y2(cv::Rect& dst, const cv::Rect& src, int imageWidth, int imageHeight);

// Rounds every edge down to even.
void alignRectToEven(cv::Rect& dst, const cv::Rect& src);

}  // namespace tcv
