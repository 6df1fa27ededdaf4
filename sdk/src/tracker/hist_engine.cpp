/*
 * Follows a target by colour, in thumb pixels. While the target is held, the point tracker or, if
 * that fails, a colour search gives a starting rectangle, which mean shift then settles; once it
 * is lost, a redetection takes the place of the starting rectangle. Both paths end in the same
 * mean shift and share the retriever, whose histograms must have been trained first. Only the held
 * path learns, so a target just found again does not change the histograms in that step.
 */
#include "tracker/hist_engine.h"

#include "tracker/step_geometry.h"

namespace tolvane {
namespace {

constexpr int kBlendShift = 5;

// `size` around the centre of `rect`, in whole pixels.
cv::Rect2d snapAround(const cv::Rect2d& rect, cv::Size2d size) {
  return tcv::rectAround(tcv::roundPoint(tcv::centreOf(rect)), tcv::roundSize(size));
}

}  // namespace

HistEngine::HistEngine() {
  flow.patchSize = 128;
  flow.maxPoints = 30;
  retriever_.init(32, 0.65, 30);
  retriever_.initSearchKernel(24, 0.65);
}

bool HistEngine::train(ThumbBuffer& thumb, cv::Rect2d& rect) {
  return retriever_.train(thumb.image, rect,
                          sizeFraction(rect, frameSizeInThumb(thumb, frameSize())));
}

bool HistEngine::trackStep(ThumbBuffer& thumb, cv::Rect2d& rect) {
  return trackState < 0 ? followTarget(thumb, rect) : findTargetAgain(thumb, rect);
}

// The rectangle is overwritten with the starting position before the mean shift runs, so on a
// false return it holds that start and not the old value.
bool HistEngine::followTarget(const ThumbBuffer& thumb, cv::Rect2d& rect) {
  const cv::Point2d expected = shiftInThumb(thumb, centreShift(currentRect, predictedRect));
  cv::Rect2d flowRect = rect;
  double scaleHint = 0;
  if (flow.cropTarget(thumb.image, thumb.toThumb(flowBox)) &&
      flow.trackPoints(thumb.image, flowRect, expected, sizeChange)) {
    // The flow supplies only the centre, and the old size is kept. Growth goes to the mean shift
    // as a hint instead: a flow scale of 1.05 gives 0.05.
    if (flow.isFlowReliableStrict() && sizeChange) scaleHint = flow.scale - 1;
    rect = snapAround(flowRect, rect.size());
  } else {
    // If cropTarget failed, flowRect is still the last rectangle.
    rect = pickByColour(thumb, rect, flowRect);
  }

  ScoredRect settled(rect);
  if (!meanShift(thumb, settled, scaleHint)) return false;
  rect = settled.rect();

  // After more than two held frames a lower score will do: 0.6 is then learnt, but not before.
  const double learnLevel = heldFrames() > 2 ? 0.55 : 0.65;
  if (settled.score > learnLevel && insideThumb(rect, thumb)) {
    retriever_.learn(thumb.image, rect, kBlendShift);
  }
  return true;
}

// Where to start the mean shift when the point tracker has failed.
cv::Rect2d HistEngine::pickByColour(const ThumbBuffer& thumb, const cv::Rect2d& last,
                                    const cv::Rect2d& flowRect) {
  ScoredRect nearby(last);
  const bool foundNearby = retriever_.searchAround(thumb.image, nearby, 1.25);
  const double flowSimilarity = retriever_.similarity(flowRect);
  // The flow must beat a successful search by a margin: against a score of 0.70 it needs 0.78.
  if (foundNearby) return flowSimilarity >= nearby.score + 0.08 ? flowRect : nearby.rect();

  const cv::Rect2d predicted = thumb.toThumb(predictedRect);
  return flowSimilarity > retriever_.similarity(predicted) ? flowRect : predicted;
}

bool HistEngine::findTargetAgain(const ThumbBuffer& thumb, cv::Rect2d& rect) {
  ScoredRect candidate(rect);
  if (!retriever_.redetect(thumb.image, frameSizeInThumb(thumb, frameSize()), candidate,
                           lostFrames())) {
    return false;
  }

  ScoredRect settled(candidate.rect());
  const bool converged = meanShift(thumb, settled, 0);
  // A mean shift that did not converge is accepted only if both scores are high; otherwise the
  // caller's rectangle stays as it was.
  if (!converged && !(candidate.score > 0.925 && settled.score > 0.75)) return false;
  rect = settled.rect();
  return true;
}

bool HistEngine::meanShift(const ThumbBuffer& thumb, ScoredRect& rect, double scaleHint) {
  return retriever_.prepareRegion(thumb.image, rect, true) &&
         retriever_.meanShiftTrack(thumb.image, rect, lostFrames(), scaleHint);
}

}  // namespace tolvane
