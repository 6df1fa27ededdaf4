// Re-centres and re-sizes a rectangle that the caller drew loosely around an object.
#pragma once

#include <opencv2/core/types.hpp>

#include "tcv/fourcc/fourcc.h"

namespace tolvane {

// `rect` is in frame pixels and is not clipped. When the object's edges cannot be found,
// `allowFallback` takes the rectangle's inner three quarters instead. On false `rect` is unchanged.
bool refineTarget(const tcv::FourccBuffer& frame, cv::Rect2d& rect, bool allowFallback);

}  // namespace tolvane
