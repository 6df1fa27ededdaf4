// Moves a window over a weight image (one channel of 8U, 16U, 32F or 64F) to the local centre of
// mass.
#pragma once

#include <opencv2/core/mat.hpp>

#include "tcv/core/funcs.h"

namespace tcv {

// Returns the number of completed iterations. Unlike cv::meanShift it stops when the unrounded
// shift is below epsilon or the window stays where it is.
int meanShift(const cv::Mat& probImage, cv::Rect& window, TermCriteria criteria);

// meanShift, after which the window is fitted to the weights; -1 when there are none. `box`, unless
// null, receives the window's x and y, the short and the long axis, and the angle in degrees.
int CamShift(const cv::Mat& probImage, cv::Rect& window, TermCriteria criteria, double* box);

}  // namespace tcv
