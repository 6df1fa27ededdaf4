// Automatic target selection: turns what the caller marked, a point or a rectangle, into the
// rectangle that an engine learns.
#pragma once

#include <opencv2/core/types.hpp>

#include "tcv/fourcc/fourcc.h"

namespace tolvane {

// A `rect` of zero width or height is a point: it becomes the object found there, starting from
// `minSize` frame pixels. With `rejectPoorTarget` an uncertain find must also be worth tracking.
// Any other `rect` is at most refined. On true `rect` lies in the frame and has area; on false an
// error is pending.
bool autoTargetMain(const tcv::FourccBuffer& frame, cv::Rect2d& rect, int minSize,
                    bool rejectPoorTarget, bool refineNewTarget);

}  // namespace tolvane
