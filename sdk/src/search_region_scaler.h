// Fixes a region of a frame and the resolution to sample it at, cuts the sample, and maps between
// frame and sample coordinates. To a tracker the "frame" is usually the thumb image.
#pragma once

#include <opencv2/core/mat.hpp>

#include "region_mapping.h"
#include "tcv/fourcc/fourcc.h"

namespace tolvane {

// Adds `c` times the rectangle's size on every side and clips to the frame. A thin rectangle
// borrows from its longer side, and a small one is given the margin that fills `n` samples.
cv::Rect2d expandRegion(cv::Size frameSize, const cv::Rect2d& rect, double c, int n);

// The setters clip the region to the frame. They return false when the region or the sampling size
// is empty, or when the sample would exceed kMaxSamples; nothing may be sampled then.
struct SearchRegionScaler {
  enum Flag : int {
    kColour = 1,        // BGR by nearest neighbour; without this and kHsv the sample is gray
    kHsv = 2,           // the output is HSV and `patch` keeps the BGR sample
    kPerAxis = 4,       // setRegionScaled scales each axis by itself and adds two samples around
    kTemplateSize = 8,  // the sample's width is a multiple of 8
    kNearestGray = 16,  // a gray sample by nearest neighbour instead of bilinearly
  };

  // Only a target that has all but vanished asks for more. The 32-bit integral of an 8-bit image
  // of this size cannot overflow.
  static constexpr int kMaxSamples = 1 << 23;

  explicit SearchRegionScaler(int initialFlags = 0) : flags(initialFlags) {}

  // Samples the region so that its mean side is at most `n`; never enlarges.
  bool setRegion(cv::Size frameSize, const cv::Rect2d& rect, int n);
  bool setRegionWithSize(cv::Size frameSize, const cv::Rect2d& rect, cv::Size sampleSize);
  // Samples the region so that a target of that size in the frame measures `n` samples.
  bool setRegionScaled(cv::Size frameSize, const cv::Rect2d& rect, cv::Size2d target, int n);
  bool setExpandedRegion(cv::Size frameSize, const cv::Rect2d& rect, double c, int n);

  // Derives the scales from `region` and `samplingSize`; the first form also stores `valid`.
  bool updateScales();
  bool computeScales();

  // Needs a setter to have succeeded for a frame of this size. Always true.
  bool samplePatch(const tcv::FourccBuffer& frame, cv::Mat& out);
  bool sampleExpandedRegion(const tcv::FourccBuffer& frame, cv::Mat& out, const cv::Rect2d& rect,
                            double c, int n);
  bool sampleScaled(const tcv::FourccBuffer& frame, cv::Mat& out, const cv::Rect2d& rect,
                    cv::Size2d target, int n);

  RegionMapping mapping() const {
    return {region, scale.x, scale.y, inverseScale.x, inverseScale.y};
  }
  cv::Rect2d toSample(const cv::Rect2d& rect) const { return mapping().toInner(rect); }
  cv::Rect2d toFrame(const cv::Rect2d& rect) const { return mapping().toOuter(rect); }
  cv::Point2d toSample(cv::Point2d point) const { return mapping().toInner(point); }
  cv::Point2d toFrame(cv::Point2d point) const { return mapping().toOuter(point); }

  cv::Rect2d region;  // frame pixels
  cv::Size samplingSize;
  cv::Point2d scale;  // samples per frame pixel
  cv::Point2d inverseScale;
  int flags;
  bool valid = false;
  cv::Mat patch;  // the last sample, before any conversion to HSV
};

}  // namespace tolvane
