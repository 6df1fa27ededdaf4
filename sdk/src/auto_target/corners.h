// Corners as evidence that a patch holds something with structure.
#pragma once

#include <opencv2/core/mat.hpp>

namespace tolvane {

// A CV_8U image that is 1 at every local maximum of the gray patch's corner response that is above
// `shareOfStrongest` times the strongest response (within fixed limits), and 0 elsewhere.
cv::Mat markCorners(const cv::Mat& gray, double shareOfStrongest);

}  // namespace tolvane
