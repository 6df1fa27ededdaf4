/*
 * Tells object from background by two colour histograms, one weighted towards the middle of a box
 * and one of its surroundings, and projects their comparison back onto the pixels. setImages comes
 * first, because both searches read the bin index made there; the colour mask is an optional prior
 * on top. coarseSearch repeats projecting and edge fitting while the box moves, whereas sizeSearch
 * projects once and only scores the box. The last back projection and its integral stay in
 * members, from which the edges and the contrast are then measured.
 */
#include "auto_target/auto_target_model.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "auto_target/boxes.h"
#include "auto_target/otutils_clr.h"
#include "otutils.h"
#include "tcv/core/geometry.h"

namespace tolvane {
namespace {

constexpr double kKernelSigma = 0.6;
constexpr int kMinBackgroundMargin = 8;
constexpr int kMaxEdgeSteps = 20;

// The part of a box that lies in a region, relative to that region.
cv::Rect partInRegion(const cv::Rect& box, const cv::Rect& region) {
  return tcv::clipRect(box - region.tl(), region.size());
}

}  // namespace

void AutoTargetModel::setImages(const cv::Mat& hsvPatch, const cv::Mat& bgrPatch) {
  hsv = hsvPatch;
  bgr = bgrPatch;
  CompactHistogramParams::computeBinIndex(hsv, binIndex);
}

// backProject cuts its region out of this mask, so the mask must match the current patch in size.
// setImages leaves it alone: replace or empty it when the patch changes.
void AutoTargetModel::computeColorMask(const cv::Rect& box) {
  colourMask = analyzeTargetColors(bgr, box);
}

bool AutoTargetModel::coarseSearch(SearchCandidate& out, const cv::Rect& box, int pass,
                                   int iterations) {
  out = {out.rect};
  const int minSide = std::min(box.width, box.height);
  cv::Point centre = tcv::centreOf(box);
  cv::Size size = box.size();

  for (int iteration = 0; iteration < iterations; ++iteration) {
    const bool first = iteration == 0;
    const cv::Rect region =
        tcv::clipRect(tcv::rectAround(centre, size * (first ? 4 : 3)), hsv.size());
    cv::Rect target = partInRegion(tcv::rectAround(centre, size), region);
    if (!tcv::hasArea(target)) return false;

    // Learned once, from the starting box. Later iterations move the box but look for the same
    // colours, so the model cannot drift onto the background.
    if (first) learnForeground(region, target, 2 * minSide);
    const double priorWeight = pass == 0 ? 0.5 : first ? 0.4 : 0.3;
    backProject(region, target, std::max(target.width / 4, target.height / 6), priorWeight);
    if (!fitEdges(target)) return false;

    // Neither side may fall below the shorter side of the starting box, except where the region
    // cuts it off. From 40 x 20, a fit of 30 x 12 becomes 30 x 20.
    target = growToAtLeast(target, {minSide, minSide}, region.size());
    centre = region.tl() + tcv::centreOf(target);
    size = target.size();
    if (first && pass <= 0) size += cv::Size(2, 2);
  }
  out.rect = tcv::rectAround(centre, size);
  return true;
}

bool AutoTargetModel::sizeSearch(SearchCandidate& out, const cv::Rect& box) {
  out = {out.rect};
  const cv::Rect window =
      tcv::clipRect(tcv::rectAround(tcv::centreOf(box), box.size() * 2), hsv.size());
  const cv::Rect target = partInRegion(box, window);
  // The kernel needs an even side: a shorter side of 20 gives 21, which is cut to 20. A side of 1
  // gives 0, hence no scores.
  const int kernelSize = tcv::roundToInt(1.05 * std::min(box.width, box.height)) & ~1;
  if (!tcv::hasArea(target) || kernelSize == 0) return false;

  learnForeground(window, target, kernelSize);
  backProject(window, target, (target.width + target.height) / 6, 0.35);
  // For a 20 x 20 box the full window has 1600 pixels and the result is about 1; with only 400 of
  // them in the patch it is about 0.57.
  out.coverage = std::exp(0.75 * (window.area() / (4.0 * box.width * box.height + 1) - 1));
  out.contrast = roiContrast(backProj, integral, target, &out.meanInside);
  return true;
}

void AutoTargetModel::learnForeground(const cv::Rect& region, const cv::Rect& target,
                                      int kernelSize) {
  weighted.setKernel(kernelSize, kKernelSigma);
  weighted.computeHistogram(fgHist, binIndex(region), tcv::centreOf(target));
}

// What lies within the margin around the target is neither foreground nor background.
void AutoTargetModel::backProject(const cv::Rect& region, const cv::Rect& target, int margin,
                                  double priorWeight) {
  margin = std::max(margin, kMinBackgroundMargin);
  const cv::Mat bins = binIndex(region);
  params.computeCompactHistogram(
      bgHist, bins, boxMask(region.size(), tcv::inflate(target, margin, margin), 0, 1));
  CompactHistogramParams::computeBackProject(fgHist, bgHist, bins, backProj);
  if (!colourMask.empty()) addWeighted_8u(backProj, colourMask(region), priorWeight);
  cv::integral(backProj, integral, CV_32S);
}

bool AutoTargetModel::fitEdges(cv::Rect& target) const {
  const HalfMeans halves(integral, target);
  // In a lopsided box the background half would pull the average down, so the stronger half sets
  // the base. Means of 200 and 100 give a base of 200, a threshold of 131 and limits of 98 and
  // 131.
  const double base = halves.lopsided() ? halves.stronger : halves.average;
  const int threshold = tcv::roundToInt(0.75 * (base - 0.25 * halves.difference));
  const int low = std::clamp(tcv::roundToInt(0.75 * threshold), 80, 140);
  const int high = std::clamp(threshold, 115, 200);
  return refineBoxByEdges(integral, target, low, high, kMaxEdgeSteps);
}

}  // namespace tolvane
