/*
 * Chooses the part of the frame in which to look for a target and resizes it into the thumb. The
 * search region comes from the target's rectangle and loss count, grows to take in the point
 * tracker's region and is clipped to the frame. The mapping, image size and window index stay in
 * the ThumbBuffer between calls, so one buffer has to serve successive frames, with its windows
 * set before a long loss in a landscape frame.
 */
#include "basefunction.h"

#include <algorithm>
#include <cmath>

#include "tcv/base/error.h"
#include "tcv/core/geometry.h"
#include "tcv/fourcc/fourcc_resize.h"

namespace tolvane {
namespace {

constexpr double kThumbPixels = 16384;

bool isLandscape(cv::Size size) { return size.height < size.width; }

// A held target of 100x50 gets margins of 175 and 105: vertically, 0.6 of the width outweighs the
// height. After four lost frames the reach is 2.15 instead of 1.75.
cv::Rect2d regionAround(const cv::Rect2d& rect, cv::Size frameSize, int lost) {
  const double reach = 1.75 + 0.1 * lost;
  const double marginX = std::max({rect.width, 0.6f * rect.height, 32.0}) * reach;
  const double marginY = std::max({rect.height, 0.6f * rect.width, 32.0}) * reach;
  const cv::Rect2d region = tcv::inflate(rect, marginX, marginY);

  const cv::Point2d centre = tcv::centreOf(rect);
  // With its centre outside the frame, the region might keep nothing after clipping, so it is
  // moved to the nearest pixel at the same size.
  if (cv::Rect({}, frameSize).contains(tcv::roundPoint(centre)) && rect.area() > 10) return region;
  const cv::Point2d nearestInFrame(std::clamp(centre.x, 0.0, frameSize.width - 1.0),
                                   std::clamp(centre.y, 0.0, frameSize.height - 1.0));
  return tcv::rectAround(nearestInFrame, region.size());
}

// The window that overlaps the rectangle most or, if none does, the nearest.
int closestWindow(const CandidateWindows& windows, const cv::Rect2d& rect) {
  const auto overlap = [&](const cv::Rect2d& window) {
    return tcv::intersectionOverUnion(window, rect);
  };
  const auto squaredDistance = [&](const cv::Rect2d& window) {
    const cv::Point2d offset = tcv::centreOf(window) - tcv::centreOf(rect);
    return offset.dot(offset);
  };
  auto best = std::max_element(windows.begin(), windows.end(),
                               [&](auto& a, auto& b) { return overlap(a) < overlap(b); });
  // If no window overlaps, max_element just gives the first one.
  if (overlap(*best) == 0) {
    best = std::min_element(windows.begin(), windows.end(), [&](auto& a, auto& b) {
      return squaredDistance(a) < squaredDistance(b);
    });
  }
  return static_cast<int>(best - windows.begin());
}

// A scale that stays the same from frame to frame keeps what was learnt at that scale valid. The
// share of a `flowBox` that is inside can round to just under 1; the scale is then chosen anew.
bool canKeepScaling(const ThumbBuffer& thumb, const cv::Rect2d& region, const cv::Rect2d& flowBox) {
  const int pixels = thumb.image.size().area();
  return tcv::hasArea(flowBox) && tcv::intersectionOverUnion(region, thumb.region) > 0.95 &&
         pixels > 0 && pixels < 1.5 * kThumbPixels &&
         tcv::intersectionArea(flowBox, thumb.region) / tcv::atLeastEpsilon(flowBox.area()) >= 1.0;
}

// Both sides are even, as the formats with halved chroma need.
cv::Size thumbSizeFor(const cv::Rect2d& region) {
  // The cap at 1 keeps a small region from being enlarged. A 400x300 region is scaled by about
  // 0.37 to a width of 148; its height of 111 is cut to 110, so the axes can differ slightly in
  // scale.
  const double scale = std::min(std::sqrt(kThumbPixels / region.area()), 1.0);
  const int width = tcv::roundToInt(region.width * scale) & ~1;
  return {width, tcv::roundToInt(region.height * width / region.width) & ~1};
}

}  // namespace

void ThumbBuffer::clear() {
  image = tcv::FourccBuffer();
  static_cast<RegionMapping&>(*this) = {};
}

void setCandidateWindows(ThumbBuffer& thumb, int width, int height) {
  if (!isLandscape({width, height})) return;
  // For 1280x720 the windows are 852x720 at x = 0, 213 and 426, so neighbours overlap.
  const cv::Size size(2 * (width / 3), 3 * (height / 3));
  thumb.windows = {cv::Rect({0, 0}, size), cv::Rect({width / 6, 0}, size),
                   cv::Rect({width / 3, 0}, size)};
}

cv::Rect2d computeSearchRegion(const cv::Rect2d& rect, cv::Size frameSize, int lost,
                               const CandidateWindows& windows, int& windowIndex) {
  if (lost <= kShortLoss) return regionAround(rect, frameSize, lost);
  if (!isLandscape(frameSize)) return cv::Rect({}, frameSize);
  // A long loss starts at the closest window; later frames take turns, going from 2 back to 0.
  windowIndex = lost == kShortLoss + 1 ? closestWindow(windows, rect)
                                       : (windowIndex + 1) % static_cast<int>(windows.size());
  return windows[windowIndex];
}

void prepareThumbBuffer(ThumbBuffer& thumb, const tcv::FourccBuffer& frame, const cv::Rect2d& rect,
                        int lost, const cv::Rect2d& flowBox) {
  cv::Rect2d exrc = computeSearchRegion(rect, frame.size(), lost, thumb.windows, thumb.windowIndex);
  if (tcv::hasArea(flowBox)) exrc |= flowBox;
  exrc = tcv::clipRect(exrc, frame.size());
  TCV_ASSERT_WITH(exrc.area() > 10, exrc);

  cv::Size size = thumb.image.size();
  if (!canKeepScaling(thumb, exrc, flowBox)) {
    size = thumbSizeFor(exrc);
    thumb.setMapping(exrc, size.width / exrc.width, size.height / exrc.height);
  }
  // Reads `thumb.region`, not `exrc`: if the scaling was kept, so was the old region, and the
  // image must match its mapping.
  tcv::resizeYUV(frame, thumb.region, thumb.image, size);
}

}  // namespace tolvane
