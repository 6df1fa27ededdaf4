// The stage of the combined engine's held step that corrects the target's size. The flow, the scale
// filter and the segmentation each propose one, which counts only if another cue bears it out.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "tracker/track_engine5_held.h"

namespace tolvane {
namespace {

// An accumulated change of scale up to this is no evidence of growth or shrinking.
constexpr double kFlowScaleNoise = 0.01;

}  // namespace

// The three cues are tried in a fixed order, and each sees the box and `accScale_` that the one
// before left. When resizing is not allowed, the counters still advance and the limits below still
// apply.
void TrackEngine5::correctSize(HeldStep& step) {
  const bool allowed = !transition_ && sizeChange && step.accepted && step.flowTaken &&
                       !isWaiting() && !isRecovering();
  // Taken before any resizing. It stays valid for the scale filter's turn, since a resize by the
  // flow sets `accScale_` to 1 and the drift of 0 then ends that turn early.
  const ModelScores current = modelScoresAt(step, step.out);
  const auto countSince = [](int& steps, bool resized) {
    if (resized) {
      steps = 0;
    } else {
      countUp(steps);
    }
  };

  countSince(scaleCorrCount_, allowed && resizeByFlow(step, current));
  countSince(scaleCheckCount_, allowed && resizeByScaleFilter(step, current));
  countSince(segResizeCount_, allowed && resizeBySegmentation(step));

  accScale_ = std::clamp(accScale_, 0.75, 1.35);
  limitTargetSize(step.out);
}

// The scores are read from the features just extracted for `rect`, so the extraction has to come
// first.
ModelScores TrackEngine5::modelScoresAt(const HeldStep& step, const cv::Rect2d& rect) {
  if (!csfTracker_.extractFeatures(step.thumb.image, rect, false)) return {};
  const CorrFilterModel& model = *csfTracker_.model();
  return {csfTracker_.modelScore(model, true), csfTracker_.modelScore(model, false)};
}

// A scale of exactly 1 agrees with nothing, nor does any scale while the flow is within its noise:
// 1.05 is not borne out by an `accScale_` of 1.005.
bool TrackEngine5::flowAgreesWith(double scale) const {
  return (scale > 1 && accScale_ > 1 + kFlowScaleNoise) ||
         (scale < 1 && accScale_ < 1 - kFlowScaleNoise);
}

bool TrackEngine5::resizeByFlow(HeldStep& step, const ModelScores& current) {
  if (!(framesTracked > 10 && scaleCorrCount_ >= 1 && std::abs(accScale_ - 1) > 0.025)) {
    return false;
  }

  const cv::Rect2d resized = tcv::scaleAboutCentre(step.out, accScale_);
  const ModelScores scores = modelScoresAt(step, resized);
  const bool fitsClearlyBetter =
      scores.colour > current.colour + 0.04 && scores.main > current.main + 0.04;
  if (!step.isConfirmed() || !fitsClearlyBetter) return false;

  step.out = resized;
  // The accumulated change is now in the box; kept, it would be applied again.
  accScale_ = 1;
  return true;
}

bool TrackEngine5::resizeByScaleFilter(HeldStep& step, const ModelScores& current) {
  // The scale is applied to the size the step began with, so a size that `step.out` took on since
  // then is replaced, not compounded.
  const cv::Rect2d unscaled = tcv::rectAround(tcv::centreOf(step.out), step.start.size());
  const double drift = std::abs(accScale_ - 1);
  const bool due = step.csfValid && scaleCorrCount_ > 0 && scaleCheckCount_ > 1;
  // A drift of 0.003 is enough only when a check is due, one of 0.006 at any time.
  const bool worthAsking = framesTracked > 20 && insideThumb(unscaled, step.thumb) &&
                           (drift > 0.005 || (drift > 0.001 && due));
  if (!worthAsking || !scaleEstimator_.detect(step.thumb.image, unscaled)) return false;

  const double scale = scaleEstimator_.scale();
  // Written as a negation so that a NaN scale is turned down too.
  if (!(std::abs(scale - 1) > DBL_EPSILON)) return false;

  const cv::Rect2d resized = tcv::scaleAboutCentre(unscaled, scale);
  const ModelScores scores = modelScoresAt(step, resized);
  const bool fitsBetter =
      scores.main > current.main && scores.main + scores.colour > current.main + current.colour;
  const bool flowAgrees = flowAgreesWith(scale) && scores.main + 0.02 > current.main;

  const double psr = scaleEstimator_.psr();
  const double peak = scaleEstimator_.peak();
  // With the flow's backing the main score may even drop by just under 0.02; a psr above 6 needs
  // no backing from the models.
  const bool convincing = (flowAgrees && peak > 0.11 && psr > 2) ||
                          (fitsBetter && ((peak > 0.075 && psr > 2) || psr > 3)) ||
                          (psr > 6 && peak > 0);
  if (!convincing) return false;

  step.out = resized;
  accScale_ = 1;
  return true;
}

bool TrackEngine5::resizeBySegmentation(HeldStep& step) {
  const bool worthAsking = step.relMotion < 0.35 && step.segEval && framesTracked >= 3 &&
                           step.coverage > 0.25 && segResizeCount_ >= 1;
  const cv::Rect2d before = toSample(step.out);
  cv::Rect2d fitted = before;
  if (!worthAsking || !seg_.adjustSize(fitted, step.contrast)) return false;

  // From 40 x 60 to 44 x 66 this gives 110 / 100 = 1.1.
  const double scale = (fitted.width + fitted.height) / (before.width + before.height);
  // A neutral flow does not object. One that contradicts the mask is overruled only at the border,
  // where part of the target may be out of view.
  const bool flowIsNeutral = std::abs(accScale_ - 1) <= kFlowScaleNoise;
  const bool heldAtBorder = step.flowOK && flow.isFlowReliable() && !step.isOutInside();
  if (!flowIsNeutral && !flowAgreesWith(scale) && !heldAtBorder) return false;

  // Only the part now in the box is taken out: 1.06 after a scale of 1.04 leaves about 1.02 for
  // later steps.
  accScale_ /= scale;
  step.out = averageRect(tcv::scaleAboutCentre(step.out, scale), fromSample(fitted));
  return true;
}

}  // namespace tolvane
