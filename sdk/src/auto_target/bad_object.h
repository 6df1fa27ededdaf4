// The test whether a target that the point search was unsure of is worth tracking.
#pragma once

#include <opencv2/core/types.hpp>

#include "tcv/fourcc/fourcc.h"

namespace tolvane {

// True when the rectangle (in frame pixels) neither stands out from its surroundings nor has colour
// and texture of its own. One without a pixel in the frame is not bad.
bool isBadObject(const tcv::FourccBuffer& frame, const cv::Rect2d& rect);

}  // namespace tolvane
