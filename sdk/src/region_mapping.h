// The mapping between an image and a resampled region of it: frame and thumb, or thumb and sample.
#pragma once

#include <opencv2/core/types.hpp>

namespace tolvane {

struct RegionMapping {
  cv::Rect2d region;  // in pixels of the outer image
  double scaleX = 0;  // inner pixels per outer pixel
  double scaleY = 0;
  double invScaleX = 0;
  double invScaleY = 0;

  void setMapping(const cv::Rect2d& outerRegion, double innerPerOuterX, double innerPerOuterY) {
    *this = {outerRegion, innerPerOuterX, innerPerOuterY, 1 / innerPerOuterX, 1 / innerPerOuterY};
  }

  cv::Point2d toInner(cv::Point2d outer) const {
    return {(outer.x - region.x) * scaleX, (outer.y - region.y) * scaleY};
  }

  cv::Point2d toOuter(cv::Point2d inner) const {
    return {region.x + inner.x * invScaleX, region.y + inner.y * invScaleY};
  }

  cv::Rect2d toInner(const cv::Rect2d& outer) const {
    return {toInner(outer.tl()), cv::Size2d(outer.width * scaleX, outer.height * scaleY)};
  }

  cv::Rect2d toOuter(const cv::Rect2d& inner) const {
    return {toOuter(inner.tl()), cv::Size2d(inner.width * invScaleX, inner.height * invScaleY)};
  }
};

}  // namespace tolvane
