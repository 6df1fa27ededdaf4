/*
 * Moves a target's rectangle from one thumb image to the next by comparing two gray patches of
 * equal size. cropTarget samples the current patch to match the reference and sets the scaler's
 * mapping, which trackPoints and trackBackground then use to convert the rectangle. stepPoints
 * takes the median flow from the core, and isStepPlausible decides whether to believe it.
 * `adopted` records whether the core's reference pyramid still belongs to refPatch, so code that
 * replaces or cuts refPatch must clear it.
 */
#include "flow_tracker.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "flow_points.h"
#include "median_flow.h"
#include "tcv/core/geometry.h"

namespace tolvane {
namespace {

constexpr int kMinBoxSide = 5;  // thumb pixels
constexpr int kMinPatchSamples = 100;

// A patch that was cut down must not be sampled into the larger matrix around it.
void releaseIfView(cv::Mat& patch) {
  if (patch.isSubmatrix()) patch.release();
}

float limitToFloat(double value) {
  // Converting a double beyond float's range is undefined, so it is limited first.
  return static_cast<float>(std::clamp<double>(value, -FLT_MAX, FLT_MAX));
}

// The guess that the flow starts from: none for a slight motion, and less than all of a long one,
// little enough to keep the target in the patch.
cv::Point2f dampHint(cv::Point2f hint, const cv::Rect2d& target, cv::Size patchSize) {
  // Written as a negation so that a NaN hint also counts as none.
  if (!(std::abs(hint.x) + std::abs(hint.y) > 0.5f)) return {};
  // A hint of (8, 0) becomes (6, 0) and stops there if the target then fits the patch; otherwise
  // it shrinks on until its length is at most 1.
  while (hint.dot(hint) > 1) {
    hint *= 0.75f;
    if (tcv::inSize(target + cv::Point2d(hint), patchSize)) break;
  }
  return hint;
}

// The larger the points' error, the better their surroundings have to match.
bool looksDoubtful(double error, double ncc) {
  // With an error of 5 a correlation of 0.99 is doubtful, but 0.993 is not.
  return error > 16 || ncc < 0.975 || (error > 12 && ncc < 0.995) || (error > 8 && ncc < 0.994) ||
         (error > 4 && ncc < 0.992);
}

}  // namespace

cv::Rect2d FlowTracker::trackRegion(cv::Size thumbSize, const cv::Rect2d& rect, double c) const {
  return expandRegion(thumbSize, rect, c, patchSize);
}

bool FlowTracker::learnPatch(const tcv::FourccBuffer& thumb, const cv::Rect2d& rect, double c) {
  adopted = false;
  releaseIfView(refPatch);
  return scaler.sampleExpandedRegion(thumb, refPatch, rect, c, patchSize);
}

void FlowTracker::adoptPatch() {
  adopted = true;
  // Patches and pyramids are swapped together, so that each pyramid stays with its patch. The
  // current pyramid comes from trackPoints, which has to have run on this patch.
  cv::swap(refPatch, curPatch);
  core.swapPyramids();
}

bool FlowTracker::cropTarget(const tcv::FourccBuffer& thumb, const cv::Rect2d& box) {
  const cv::Rect2d visible = tcv::clipRect(box, thumb.size());
  const cv::Rect pixels = tcv::roundEdges(visible);
  if (std::min(pixels.width, pixels.height) < kMinBoxSide) return false;
  // Must come before the sampling below, which takes its size from the reference as it is after
  // the cut.
  if (std::abs(visible.area() - box.area()) > 0.5 && !cutReference(box, visible)) return false;

  releaseIfView(curPatch);
  return scaler.setRegionWithSize(thumb.size(), visible, refPatch.size()) &&
         scaler.samplePatch(thumb, curPatch);
}

bool FlowTracker::cutReference(const cv::Rect2d& box, const cv::Rect2d& visible) {
  // For a 96 x 96 reference and a box 192 wide with its left 48 pixels outside the thumb, the
  // scale is 0.5: 72 columns are kept, starting at column 24.
  const double scaleX = refPatch.cols / box.width;
  const double scaleY = refPatch.rows / box.height;
  const cv::Size size(std::min(tcv::roundToInt(visible.width * scaleX), refPatch.cols),
                      std::min(tcv::roundToInt(visible.height * scaleY), refPatch.rows));
  if (size.area() < kMinPatchSamples) return false;
  if (size == refPatch.size()) return true;

  // Corner and size are rounded separately, so the minimum keeps their sum within the patch.
  const cv::Point corner(
      std::min(refPatch.cols - size.width, tcv::roundToInt(scaleX * (visible.x - box.x))),
      std::min(refPatch.rows - size.height, tcv::roundToInt(scaleY * (visible.y - box.y))));
  // The cut is a view that shares the pixels, while the core's pyramid is that of the uncut patch
  // and can no longer be used.
  refPatch = refPatch(cv::Rect(corner, size));
  adopted = false;
  return true;
}

bool FlowTracker::trackPoints(const tcv::FourccBuffer& thumb, cv::Rect2d& rect, cv::Point2d motion,
                              bool sizeChange) {
  shift = {};
  scale = 1;
  const cv::Rect2d before = scaler.toSample(rect);
  const cv::Point2f hint(limitToFloat(scaler.scale.x * motion.x),
                         limitToFloat(scaler.scale.y * motion.y));

  cv::Rect2d after = before;
  // A rectangle that is partly outside the thumb is moved but never scaled.
  const bool tracked = stepPoints(after, hint, sizeChange && tcv::inSize(rect, thumb.size()));
  rect = scaler.toFrame(after);
  return tracked && isStepPlausible(before, after);
}

bool FlowTracker::stepPoints(cv::Rect2d& target, cv::Point2f hint, bool useSize) {
  samplePoints(refPatch, target, gridSize, maxPoints, points);
  trackedPoints = points;
  const cv::Point2f guess = dampHint(hint, target, refPatch.size());
  for (cv::Point2f& point : trackedPoints) point += guess;

  const bool tracked = core.trackFlow(refPatch, curPatch, points, trackedPoints,
                                      /*rebuildReference=*/!adopted, /*compact=*/true);
  // The target follows even a single good point, although the step then counts as failed.
  if (core.goodCount > 0) {
    medianFlow(points, trackedPoints, shift, &scale);
    scale = std::clamp(scale, 0.875, 1.125);
    target += shift;
    // Scaling comes after the shift and keeps the new centre. One step takes a width of 80 to
    // between 70 and 90.
    if (useSize && isScaleReliable()) target = tcv::centredIn(target, target.size() * scale);
  }
  return tracked;
}

bool FlowTracker::isStepPlausible(const cv::Rect2d& before, const cv::Rect2d& after) const {
  // With a maxPoints of 20, 14 good points are enough to skip the other checks.
  if (core.goodCount > std::max(2 * maxPoints / 3, 10)) return true;

  const cv::Point centre = tcv::roundPoint(tcv::centreOf(after));
  if (core.goodCount <= 3 && !cv::Rect({}, refPatch.size()).contains(centre)) return false;
  // The whole region is compared only when the points leave doubt, as this is the costlier test.
  return !looksDoubtful(core.medianFb, core.medianNcc) || regionStillMatches(before, after);
}

// Compares the whole target before and after its move. One that is mostly outside the patches
// cannot be compared, and passes.
bool FlowTracker::regionStillMatches(const cv::Rect2d& before, const cv::Rect2d& after) const {
  const cv::Size size = refPatch.size();
  // A move in whole samples lets the two regions be compared pixel by pixel without resampling.
  const cv::Point move = tcv::roundPoint(tcv::centreOf(after) - tcv::centreOf(before));
  const cv::Rect2d start = tcv::roundEdges(tcv::clipRect(before, size));
  const cv::Rect2d moved = tcv::clipRect(start + cv::Point2d(move), size);
  // The part that is still visible after the move is shifted back. A target from 10 to 50 moved by
  // 60 in a patch 96 wide is cut to 70 to 96, so it is compared with 10 to 36.
  const cv::Rect2d source = moved - cv::Point2d(move);
  if (!tcv::inSize(source, size) || !(moved.area() > before.area() / 2)) return true;

  return regionNcc(refPatch, tcv::roundPoint(source.tl()), curPatch, tcv::roundPoint(moved.tl()),
                   tcv::roundSize(moved.size())) >= 0.95;
}

bool FlowTracker::trackBackground(const cv::Rect2d& rect) {
  // This replaces the target's points, and trackForward can replace goodCount, so the reliability
  // of the target's own step has to be read before.
  sampleBackgroundPoints(refPatch, scaler.toSample(rect), maxPoints, points);
  return core.trackForward(points, trackedPoints);
}

bool FlowTracker::isFlowReliableLoose() const {
  // More points excuse a larger error: 6 points with a median of 1.5 pass by the second test,
  // while 4 would fail.
  return core.goodCount > 8 || kept(3, 1) || kept(5, 2) || kept(7, 3);
}

bool FlowTracker::isFlowReliable() const { return kept(7, 1) || kept(9, 5); }

bool FlowTracker::isFlowReliableStrict() const { return kept(7, 1); }

bool FlowTracker::isScaleReliable() const { return kept(4, 0.5) || kept(5, 1) || kept(8, 5); }

bool FlowTracker::isFlowDense() const {
  return core.goodCount > 15 || kept(9, 0.25) || kept(11, 1);
}

}  // namespace tolvane
