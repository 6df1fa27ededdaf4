// The few measures that the steps of all engines take of a target and its thumb.
#pragma once

#include <algorithm>

#include "basefunction.h"
#include "tcv/core/geometry.h"

namespace tolvane {

// The size that the whole frame would have at the thumb's scale.
inline cv::Size frameSizeInThumb(const ThumbBuffer& thumb, cv::Size frameSize) {
  return tcv::roundSize({frameSize.width * thumb.scaleX, frameSize.height * thumb.scaleY});
}

// The target's size as a share of the frame's, along the axis on which that is smaller.
inline double sizeFraction(const cv::Rect2d& rect, cv::Size frameSize) {
  return std::min(rect.width / std::max(frameSize.width, 1),
                  rect.height / std::max(frameSize.height, 1));
}

// A displacement in frame pixels, in thumb pixels.
inline cv::Point2d shiftInThumb(const ThumbBuffer& thumb, cv::Point2d shift) {
  return {shift.x * thumb.scaleX, shift.y * thumb.scaleY};
}

inline cv::Point2d centreShift(const cv::Rect2d& from, const cv::Rect2d& to) {
  return {(to.x - from.x) + (to.width - from.width) / 2,
          (to.y - from.y) + (to.height - from.height) / 2};
}

inline bool insideThumb(const cv::Rect2d& rect, const ThumbBuffer& thumb) {
  return tcv::inSize(rect, thumb.image.size());
}

inline cv::Rect2d averageRect(const cv::Rect2d& a, const cv::Rect2d& b) {
  return tcv::mixRects(a, 0.5, b, 0.5);
}

}  // namespace tolvane
