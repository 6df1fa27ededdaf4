// The shift and the change of scale that most of a set of tracked points agree on.
#pragma once

#include <opencv2/core/types.hpp>

#include "tcv/base/alloc.h"

namespace tolvane {

using PointList = tcv::Vector<cv::Point2f>;

// The lists hold the same points before and after. `scale` may be null; it is 1 with fewer than
// seven points and when the points claim a change of more than a quarter. No points, no motion.
void medianFlow(const PointList& previous, const PointList& current, cv::Point2d& shift,
                double* scale);

}  // namespace tolvane
