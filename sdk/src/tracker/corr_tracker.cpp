/*
 * Runs learning and detection for the correlation trackers on top of a borrowed filter model. Both
 * start in loadFeatures, which has the derived class cut the patch and compute features, then
 * hands these to the model; update blends them in, while detect correlates, analyses the response
 * and moves the rectangle to the peak. setUpTemplate must come before a patch can be cut, and
 * trainModel before update or detect can succeed.
 */
#include "tracker/corr_tracker.h"

#include "otutils.h"
#include "tcv/core/geometry.h"

namespace tolvane {

bool CorrTracker::update(const tcv::FourccBuffer& frame, const cv::Rect2d& rect, double rate) {
  if (!loadFeatures(frame, rect, true)) return false;
  model_->update(work_, params_, rate);
  return true;
}

bool CorrTracker::detect(const tcv::FourccBuffer& frame, ScoredRect& rect, int level) {
  // Comes first so that a detection that fails early reports a PSR and peak of 0, not those of the
  // last frame.
  clearAnalysis();
  if (!loadFeatures(frame, rect, level > 2)) return false;
  correlate(false);
  return moveToPeak(frame, rect, level);
}

// Reads the tracker's own patch, so `model` need not be the one that is set.
double CorrTracker::modelScore(const CorrFilterModel& model, bool colour) const {
  const cv::Mat& learnt = colour ? model.mcf : model.mx;
  const cv::Mat& current = colour ? patch_.colourFeatures : patch_.features;
  if (learnt.empty() || learnt.size() != current.size()) return 0;
  return normalizedCorrelation(learnt, current, params_.lambda);
}

double CorrTracker::psrOfRect(const cv::Rect2d& rect, double* peak) const {
  return tolvane::psrOfRect(patch_, analysis_.response_, analysis_.integral, rect, peak);
}

// The target gets 1 / (1 + padding_) of the template: 72 / 1.925 gives 37 pixels without extra
// padding. The labels come last because their width depends on that size.
void CorrTracker::setUpTemplate(double a) {
  const double extraPadding = smallTargetPadding(a);
  padding_ = 0.925 + extraPadding;
  params_.templW = templateSize_.width;
  params_.templH = templateSize_.height;
  params_.targetW = tcv::roundToInt(params_.templW / (1.925 + extraPadding));
  params_.targetH = tcv::roundToInt(params_.templH / (1.925 + extraPadding));
  initLabels(work_, params_, true);
}

bool CorrTracker::cutPatch(const tcv::FourccBuffer& frame, const cv::Rect2d& rect, bool keepColour,
                           bool randomFill) {
  // An empty window means that setUpTemplate has not run, so there is no valid padding yet.
  return !work_.window.empty() && extractPatch(patch_, frame, rect, padding_, params_.templW,
                                               params_.templH, keepColour, randomFill);
}

void CorrTracker::trainModel(FilterMode mode) {
  TCV_ASSERT(model_ != nullptr);
  // Set before train, which chooses its formula by the mode.
  model_->mode = mode;
  setFeatures(*model_, patch_.features, patch_.colourFeatures);
  model_->train(work_, params_);
}

bool CorrTracker::loadFeatures(const tcv::FourccBuffer& frame, const cv::Rect2d& rect,
                               bool randomFill) {
  if (!model_ || !extractFeatures(frame, rect, randomFill)) return false;
  // An untrained model has an empty mx and is refused here, as is one of another template size.
  // The patch has been replaced by then, but the model has not been touched.
  if (model_->mx.size() != patch_.features.size()) return false;
  setFeatures(*model_, patch_.features, patch_.colourFeatures);
  return true;
}

void CorrTracker::clearAnalysis() {
  analysis_.offset = {};
  analysis_.psr = 0;
  analysis_.peak = 0;
}

void CorrTracker::correlate(bool subPixel) {
  model_->detect(work_, params_);
  // Shares the matrix without copying, so the next detection may overwrite it.
  analysis_.response_ = work_.resp;
  analyzeResponse(analysis_.response_, analysis_.integral, &analysis_.peak, &analysis_.psr,
                  &analysis_.offset, kUnscaledPsr, subPixel);
}

bool CorrTracker::moveToPeak(const tcv::FourccBuffer& frame, ScoredRect& rect, int level) const {
  const cv::Rect2d located = locatePeak(patch_, analysis_.offset);
  // Assigned before the verdict, so the caller gets the peak's position even when the answer is
  // false.
  rect = ScoredRect(located, analysis_.peak);
  return isConfident(analysis_.peak, analysis_.psr, tcv::inSize(located, frame.size()), level);
}

}  // namespace tolvane
