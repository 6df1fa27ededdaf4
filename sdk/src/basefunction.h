// The thumb buffer: the part of the frame in which a target is searched for, scaled down to about
// 16384 pixels. The engines' steps see nothing else, so their cost does not grow with the preview.
#pragma once

#include <array>

#include "region_mapping.h"
#include "tcv/fourcc/fourcc.h"

namespace tolvane {

// Where a target that has been lost for long is searched for, one window a frame. In frame pixels.
using CandidateWindows = std::array<cv::Rect2d, 3>;

struct ThumbBuffer : RegionMapping {
  tcv::FourccBuffer image;  // `region` of the frame, in the frame's pixel format
  CandidateWindows windows;
  int windowIndex = -1;  // the window searched last

  cv::Rect2d toThumb(const cv::Rect2d& frameRect) const { return toInner(frameRect); }
  cv::Rect2d toFrame(const cv::Rect2d& thumbRect) const { return toOuter(thumbRect); }

  // Drops the image and its mapping; the windows stay.
  void clear();
};

// Up to this many lost frames a target is searched for near its last position.
constexpr int kShortLoss = 4;

void setCandidateWindows(ThumbBuffer& thumb, int width, int height);

// The region, not yet clipped, in which to look for a target last seen at `rect` and lost for
// `lost` frames. After a long loss it moves `windowIndex` on.
cv::Rect2d computeSearchRegion(const cv::Rect2d& rect, cv::Size frameSize, int lost,
                               const CandidateWindows& windows, int& windowIndex);

// Fills the thumb with the search region and `flowBox`, the point tracker's region (or all zeros).
void prepareThumbBuffer(ThumbBuffer& thumb, const tcv::FourccBuffer& frame, const cv::Rect2d& rect,
                        int lost, const cv::Rect2d& flowBox);

}  // namespace tolvane
