#include "auto_target/refine_target.h"

#include <algorithm>

#include <opencv2/imgproc.hpp>

#include "CompactHistogram.h"
#include "auto_target/boxes.h"
#include "otutils.h"
#include "search_region_scaler.h"
#include "tcv/core/geometry.h"
#include "tcv/utils/align_rect.h"
#include "tcv/utils/template_size.h"
#include "tcv/video/camshift.h"

namespace tolvane {
namespace {

constexpr int kPatchSide = 208;
constexpr double kRegionScale = 1.25;
constexpr double kInnerScale = 0.75;
constexpr int kMinInnerSide = 24;  // patch pixels
constexpr int kMeanShiftIterations = 3;
constexpr int kMaxEdgeSteps = 5;

bool setRegionAround(SearchRegionScaler& scaler, cv::Size frameSize, const cv::Rect2d& rect) {
  const cv::Rect around = tcv::rectAround(tcv::roundPoint(tcv::centreOf(rect)),
                                          tcv::roundSize(rect.size() * kRegionScale));
  cv::Rect region;
  tcv::alignRectX8Y2(region, around, frameSize.width, frameSize.height);
  if (!tcv::hasArea(region)) return false;
  cv::Size patchSize;
  tcv::templateSize(patchSize, region.width, region.height, kPatchSide);
  return scaler.setRegionWithSize(frameSize, region, patchSize);
}

// The colours of the window's core against those outside the caller's box.
cv::Mat backProject(const cv::Mat& patch, const cv::Rect& window, const cv::Rect& given) {
  cv::Mat index;
  computeBinIndex4096(patch, index);
  const cv::Rect core = tcv::inflate(window, -(window.width / 8), -(window.height / 8));
  const CompactHistogramParams params;
  CompactHistogram fgHist;
  CompactHistogram bgHist;
  computeHistogram4096(params, fgHist, index(core));
  computeHistogram4096(params, bgHist, index, boxMask(patch.size(), given, 0, 255));
  cv::Mat backProj;
  CompactHistogramParams::computeBackProject<BinCode4096>(fgHist, bgHist, index, backProj);
  return backProj;
}

// Moves the window onto the object, then its edges onto the object's.
bool fitWindow(const cv::Mat& backProj, cv::Rect& window) {
  tcv::meanShift(backProj, window,
                 {cv::TermCriteria::COUNT + cv::TermCriteria::EPS, kMeanShiftIterations, 1.0});
  cv::Mat integral;
  cv::integral(backProj, integral, CV_32S);
  const HalfMeans halves(integral, window);
  const double base =
      halves.lopsided() ? halves.stronger - 0.25 * halves.difference : halves.average;
  const int low = std::clamp(tcv::roundToInt(0.65 * base), 75, 140);
  const int high = std::clamp(tcv::roundToInt(0.75 * base), 110, 220);
  return refineBoxByEdges(integral, window, low, high, kMaxEdgeSteps);
}

// Whole pixels, counted from the region's corner.
cv::Rect2d toFrameEdges(const SearchRegionScaler& scaler, const cv::Rect2d& box) {
  const auto toFrame = [&](cv::Point2d corner) {
    const cv::Point2d offset(corner.x * scaler.inverseScale.x, corner.y * scaler.inverseScale.y);
    return scaler.region.tl() + cv::Point2d(tcv::roundPoint(offset));
  };
  return {toFrame(box.tl()), toFrame(box.br())};
}

}  // namespace

bool refineTarget(const tcv::FourccBuffer& frame, cv::Rect2d& rect, bool allowFallback) {
  SearchRegionScaler scaler(SearchRegionScaler::kColour);
  if (!tcv::inSize(rect, frame.size()) || !setRegionAround(scaler, frame.size(), rect)) {
    return false;
  }
  cv::Mat patch;
  scaler.samplePatch(frame, patch);

  const cv::Rect given = toPatchEdges(scaler, rect);
  const cv::Size least(
      std::max(tcv::roundToInt(kInnerScale * scaler.scale.x * rect.width), kMinInnerSide),
      std::max(tcv::roundToInt(kInnerScale * scaler.scale.y * rect.height), kMinInnerSide));
  const cv::Size innerSize(std::max(tcv::roundToInt(kInnerScale * given.width), least.width),
                           std::max(tcv::roundToInt(kInnerScale * given.height), least.height));
  cv::Rect box = tcv::rectAround(tcv::centreOf(given), innerSize);

  cv::Rect window = tcv::clipRect(box, patch.size());
  if (tcv::hasArea(window) && fitWindow(backProject(patch, window, given), window)) {
    box = growToAtLeast(window, least, patch.size());
  } else if (!allowFallback) {
    return false;
  }
  rect = toFrameEdges(scaler, rectAroundPoint(box, tcv::centreOf(box)));
  return true;
}

}  // namespace tolvane
