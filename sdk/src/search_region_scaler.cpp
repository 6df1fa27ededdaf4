/*
 * Turns a rectangle in a frame into a clipped region, a sampling size and the scales between the
 * two, then cuts the sample. The setters write `region` and `samplingSize` and end in
 * updateScales, which derives the scales and stores `valid`; samplePatch reads that state, so a
 * setter has to succeed first. The two combined calls keep this order by sampling only after their
 * setter returns true.
 */
#include "search_region_scaler.h"

#include <algorithm>
#include <cmath>

#include "tcv/core/geometry.h"
#include "tcv/fourcc/fourcc_resize.h"
#include "tcv/imgproc/color.h"
#include "tcv/utils/template_size.h"

namespace tolvane {
namespace {

// Goes in as the vertical scale when one factor serves both axes.
constexpr double kSameScale = -1;

cv::Size templateSizeOf(const cv::Rect2d& region, double scaleX, double scaleY) {
  const cv::Size pixels = tcv::roundSize(region.size());
  cv::Size size;
  tcv::templateSizeForScale(size, pixels.width, pixels.height, scaleX, scaleY);
  return size;
}

cv::Size uniformSize(const cv::Rect2d& region, double scale, int flags) {
  if (flags & SearchRegionScaler::kTemplateSize) return templateSizeOf(region, scale, kSameScale);
  return tcv::roundSize(region.size() * scale);
}

cv::Size perAxisSize(const cv::Rect2d& region, cv::Point2d scale, int flags) {
  if (flags & SearchRegionScaler::kTemplateSize) return templateSizeOf(region, scale.x, scale.y);
  // The height takes over what rounding did to the width, which keeps the target's aspect.
  const double exactWidth = region.width * scale.x;
  // For a region of 52 by 80 at 0.2 on both axes, the exact width 10.4 becomes 10. The height is
  // then 16 * 10 / 10.4 = 15.4, so 15 rather than 16.
  const int width = tcv::roundToInt(exactWidth);
  return {width, tcv::roundToInt(region.height * scale.y * (width / exactWidth))};
}

}  // namespace

cv::Rect2d expandRegion(cv::Size frameSize, const cv::Rect2d& rect, double c, int n) {
  // A side of this length grows to exactly `n` once `c` times itself is added at both ends. With c
  // = 1 and n = 60 it is 20, so a 10 by 10 target gets margins of 20 and becomes 50 wide, not 30.
  const double leastSide = n / (2 * c + 1);
  const double marginX = c * std::max({rect.width, 0.65 * rect.height, leastSide});
  const double marginY = c * std::max({rect.height, 0.65 * rect.width, leastSide});
  return tcv::clipRect(tcv::inflate(rect, marginX, marginY), frameSize);
}

bool SearchRegionScaler::setRegion(cv::Size frameSize, const cv::Rect2d& rect, int n) {
  region = tcv::clipRect(rect, frameSize);
  // This is `n` over the mean side, capped at 1. A region of 300 by 100 with n = 100 gives 200 /
  // 400 = 0.5, hence 150 by 50 samples.
  const double factor = std::min(2.0 * n / tcv::atLeastEpsilon(region.width + region.height), 1.0);
  samplingSize = uniformSize(region, factor, flags);
  return updateScales();
}

bool SearchRegionScaler::setRegionWithSize(cv::Size frameSize, const cv::Rect2d& rect,
                                           cv::Size sampleSize) {
  region = tcv::clipRect(rect, frameSize);
  samplingSize = sampleSize;
  return updateScales();
}

bool SearchRegionScaler::setRegionScaled(cv::Size frameSize, const cv::Rect2d& rect,
                                         cv::Size2d target, int n) {
  // Written as a negation so that a NaN side is refused as well.
  if (!(target.width > 0 && target.height > 0)) return false;

  const bool perAxis = flags & kPerAxis;
  const cv::Point2d factor(n / target.width, n / target.height);
  // Two samples are 2 / factor frame pixels: a target 40 wide at n = 20 has factor 0.5, so 4
  // pixels are added on each side.
  region =
      tcv::clipRect(perAxis ? tcv::inflate(rect, 2 / factor.x, 2 / factor.y) : rect, frameSize);
  if (!tcv::hasArea(region)) return false;

  // The single factor makes the geometric mean of the target's sides `n`. Unlike in setRegion it
  // has no cap, so a small target is enlarged.
  samplingSize = perAxis ? perAxisSize(region, factor, flags)
                         : uniformSize(region, std::sqrt(n * n / target.area()), flags);
  return updateScales();
}

bool SearchRegionScaler::setExpandedRegion(cv::Size frameSize, const cv::Rect2d& rect, double c,
                                           int n) {
  return setRegion(frameSize, expandRegion(frameSize, rect, c, n), n);
}

bool SearchRegionScaler::updateScales() {
  valid = computeScales();
  return valid;
}

bool SearchRegionScaler::computeScales() {
  if (!(region.area() > 0) || samplingSize.empty()) return false;
  // Widened before multiplying, since the product of two ints could overflow and slip under the
  // limit.
  if (int64_t{samplingSize.width} * samplingSize.height > kMaxSamples) return false;

  // Taken from the rounded sampling size, not from the factor asked for, so that mapping agrees
  // with the sample really cut.
  scale = {samplingSize.width / std::max(region.width, 1.0),
           samplingSize.height / std::max(region.height, 1.0)};
  inverseScale = {1 / tcv::atLeastEpsilon(scale.x), 1 / tcv::atLeastEpsilon(scale.y)};
  return true;
}

bool SearchRegionScaler::samplePatch(const tcv::FourccBuffer& frame, cv::Mat& out) {
  if (flags & kHsv) {
    tcv::resizeToBGRNN(frame, region, patch, samplingSize);
    tcv::cvtColor(patch, out, tcv::kBgrToHsv);
    return true;
  }
  if (flags & kColour) {
    tcv::resizeToBGRNN(frame, region, out, samplingSize);
  } else {
    tcv::resizeToGray(frame, region, out, samplingSize, !(flags & kNearestGray));
  }
  // Shares the pixels with `out`: changing `out` in place changes `patch` too. Only the HSV branch
  // keeps them apart.
  patch = out;
  return true;
}

bool SearchRegionScaler::sampleExpandedRegion(const tcv::FourccBuffer& frame, cv::Mat& out,
                                              const cv::Rect2d& rect, double c, int n) {
  return setExpandedRegion(frame.size(), rect, c, n) && samplePatch(frame, out);
}

bool SearchRegionScaler::sampleScaled(const tcv::FourccBuffer& frame, cv::Mat& out,
                                      const cv::Rect2d& rect, cv::Size2d target, int n) {
  return setRegionScaled(frame.size(), rect, target, n) && samplePatch(frame, out);
}

}  // namespace tolvane
