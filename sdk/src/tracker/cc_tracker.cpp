/*
 * Trains a correlation filter on windowed pixel planes cut around a rectangle, and finds the
 * target again by correlating and moving to the peak.
 */
#include "tracker/cc_tracker.h"

namespace tolvane {

bool CcTracker::init(const tcv::FourccBuffer& frame, const cv::Rect2d& rect, double a) {
  setUpTemplate(a);
  if (!extractFeatures(frame, rect, true)) return false;
  trainModel(linear_ ? FilterMode::kLinear : FilterMode::kGaussianKernel);
  return true;
}

bool CcTracker::extractFeatures(const tcv::FourccBuffer& frame, const cv::Rect2d& rect,
                                bool randomFill) {
  if (!cutPatch(frame, rect, keepColour_, randomFill)) return false;
  patchToFeatures(patch_.colourFeatures, patch_.colourPatch, work_.window);
  if (keepColour_) {
    // Assigning a cv::Mat copies only its header, so in colour mode both members share one buffer.
    patch_.features = patch_.colourFeatures;
  } else {
    patchToFeatures(patch_.features, patch_.patch, work_.window);
  }
  return true;
}

bool CcTracker::updateAndDetect(const tcv::FourccBuffer& frame, ScoredRect& rect, double rate) {
  clearAnalysis();
  // A failed update returns before anything is correlated.
  if (!update(frame, rect, rate)) return false;
  correlate(false);
  return moveToPeak(frame, rect, 0);
}

}  // namespace tolvane
