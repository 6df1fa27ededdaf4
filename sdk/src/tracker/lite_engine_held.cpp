// The light engine's step for a target that was found on the last frame.
#include <algorithm>

#include "tracker/lite_engine.h"
#include "tracker/step_geometry.h"

namespace tolvane {

// The evidence of one frame and what has been made of it so far. In thumb pixels.
struct LiteHeldStep : MotionEvidence {
  LiteHeldStep(const MotionEvidence& motion, const ThumbBuffer& thumbBuffer)
      : MotionEvidence(motion), thumb(thumbBuffer) {}

  const ThumbBuffer& thumb;

  double flowSimilarity = 0;
  double relMotion = 0;

  ScoredRect ccRect;
  bool ccOK = false;
  double psr = 0;
  double peak = 0;
  double ccSimilarity = 0;

  cv::Rect2d out;
  double similarity = 0;
  bool accepted = false;
  bool learnAll = false;  // a rule has vouched for `out`, whatever the response says
};

namespace {

constexpr int kYoungFrames = 30;  // until then the filter has seen too little to overrule the flow
constexpr int kHistBlendShift = 5;
constexpr double kFilterRate = 0.045;

// Fast motion blurs the picture, so the faster the target the weaker a response may be.
bool isResponseAcceptable(const LiteHeldStep& s, bool flowIsLoose) {
  const bool clear = s.peak > 0.12 && s.psr > 6.5;
  return (s.ccOK && ((s.flowOK && flowIsLoose) || s.relMotion > 0.2 || clear)) ||
         (s.relMotion > 0.25 && s.psr > 5.5 && s.peak > 0.12) ||
         (s.relMotion > 0.3 && s.psr > 5.0 && s.peak > 0.1) || (s.relMotion > 0.4 && s.psr > 4.5);
}

}  // namespace

bool LiteEngine::heldStep(ThumbBuffer& thumb, cv::Rect2d& rect) {
  LiteHeldStep step(measureMotion(thumb, rect), thumb);
  proposePosition(step);
  correlate(step);
  overrideByFlow(step);
  if (step.accepted) {
    reviewAcceptedResult(step);
  } else {
    fallBackOnFlow(step);
  }
  resolveWait(step);
  if (step.accepted && learnWhileHeld && insideThumb(step.out, thumb)) learn(step);

  lastSimilarity_ = step.similarity;
  lastPsr_ = step.psr;
  lastPeak_ = step.peak;
  rect = step.out;
  return step.accepted;
}

void LiteEngine::proposePosition(LiteHeldStep& step) {
  step.flowSimilarity = retriever_.similarityOnFrame(step.thumb.image, step.flowRect);
  step.out = step.flowAccepted ? step.flowRect : pickByColour(step);
  predictedRect = step.thumb.toFrame(step.out);
  step.relMotion = step.relativeMotion(step.out);
}

cv::Rect2d LiteEngine::pickByColour(const LiteHeldStep& step) {
  const cv::Rect2d predicted = step.thumb.toThumb(predictedRect);
  ScoredRect nearby(tcv::mixRects(step.start, 0.9, predicted, 0.1));
  const bool foundNearby = retriever_.searchAround(step.thumb.image, nearby, 1.25);
  if (step.flowSimilarity > std::clamp(nearby.score - 0.05, 0.6, 0.685)) return step.flowRect;

  const double predictedSimilarity = retriever_.similarity(predicted);
  if (predictedSimilarity > std::clamp(nearby.score - 0.1, 0.65, 0.75)) return predicted;
  if (foundNearby && nearby.score > 0.52) return nearby.rect();
  return step.flowSimilarity > predictedSimilarity ? step.flowRect : predicted;
}

void LiteEngine::correlate(LiteHeldStep& step) {
  step.ccRect = ScoredRect(step.out);
  step.ccOK = ccTracker_.detect(step.thumb.image, step.ccRect, 0);
  step.psr = ccTracker_.psr();
  step.peak = ccTracker_.peak();
  step.ccSimilarity = retriever_.similarityOnFrame(step.thumb.image, step.ccRect);

  step.accepted = isResponseAcceptable(step, flow.isFlowReliableLoose());
  if (step.accepted || step.psr > 3) step.out = step.ccRect.rect();
  step.similarity = step.ccSimilarity;
}

// The flow's rectangle wins if it has the better colours and the response does not speak against
// it.
void LiteEngine::overrideByFlow(LiteHeldStep& step) const {
  if (!(step.flowSimilarity > step.ccSimilarity)) return;

  double flowPeak = 0;
  const double flowPsr = ccTracker_.psrOfRect(step.flowRect, &flowPeak);
  const bool holdsAtBorder = flowPsr > 3 && step.flowOK && step.flowSimilarity > 0.5 &&
                             !insideThumb(step.flowRect, step.thumb);
  if (holdsAtBorder || flowPsr > step.psr) {
    step.out = step.flowRect;
    step.similarity = step.flowSimilarity;
  }
}

void LiteEngine::reviewAcceptedResult(LiteHeldStep& step) {
  if (prefersEarlyFlow(step)) {
    step.out = step.flowRect;
    step.learnAll = true;
  } else if (looksOccluded(step)) {
    suspectOcclusion(step.psr + 0.5);
  } else if (prefersCorrelation(step)) {
    step.out = step.ccRect.rect();
    step.learnAll = true;
  }
}

// A young filter clings to the background, and so lags behind a target that moves.
bool LiteEngine::prefersEarlyFlow(const LiteHeldStep& step) const {
  return step.psr < 30 && framesTracked < kYoungFrames && cv::norm(flow.shift) > 0.25 &&
         cv::norm(step.moveTo(step.flowRect)) > cv::norm(step.moveTo(step.ccRect)) &&
         step.flowSimilarity > std::max(step.ccSimilarity - 0.1, 0.685);
}

// Response and colours have both just dropped, to well below what is usual for this target.
bool LiteEngine::looksOccluded(const LiteHeldStep& step) const {
  const bool dropped = step.similarity - lastSimilarity_ < -0.05 && step.psr - lastPsr_ < -3;
  const bool weak = step.similarity < 0.8 && step.psr < 30;
  const double psrDeficit = meanPsr_.value - step.psr;
  const double colourDeficit = meanSimilarity_.value - step.similarity;
  const bool unusual = (psrDeficit > 22 && colourDeficit > 0.1) ||
                       (psrDeficit > 16 && colourDeficit > 0.2) ||
                       (psrDeficit > 8 && colourDeficit > 0.25);
  return framesTracked > 20 && dropped && weak && unusual;
}

// The filter has moved farther than the flow, and no less in the direction of travel.
bool LiteEngine::prefersCorrelation(const LiteHeldStep& step) const {
  const cv::Point2d ccMove = step.moveTo(step.ccRect);
  const bool moving = step.relMotion > 0.03;
  return step.ccOK && step.flowOK && !isStaticTarget() && insideThumb(step.out, step.thumb) &&
         cv::norm(ccMove) > 1.5 * cv::norm(step.moveTo(step.flowRect)) && moving &&
         step.cosineToVelocity(ccMove) > 0.98 * step.flowCosine();
}

void LiteEngine::fallBackOnFlow(LiteHeldStep& step) const {
  const bool flowIsGood = step.flowOK && (flow.isFlowReliable() || flow.goodCount() > 9);
  if (!flowIsGood || framesTracked >= kYoungFrames || isWaiting()) return;

  if (step.psr < 3) {
    step.out = step.flowRect;
  } else if (step.psr > 5) {
    step.out = step.ccRect.rect();
  } else {
    step.out = averageRect(step.flowRect, step.ccRect);
  }
  step.learnAll = step.accepted = true;
}

void LiteEngine::resolveWait(LiteHeldStep& step) {
  if (!isWaiting()) return;
  if (step.psr > std::max(waitPsr_, 10.0)) {
    releaseWait();
  } else if (step.psr < 10 && waitPsr_ > 18) {
    step.accepted = false;
  }
}

void LiteEngine::learn(const LiteHeldStep& step) {
  const bool steady = step.relMotion < kFastMotion;
  const bool mayLearn = steady && !isWaiting();
  const bool nothingNew = step.psr >= 60 && step.peak >= 0.8 && framesTracked >= 70;

  if (step.learnAll || (mayLearn && (step.psr > 10 || step.peak > 0.35))) {
    retriever_.learn(step.thumb.image, step.out, kHistBlendShift);
  }
  if (step.learnAll || (mayLearn && (step.psr > 6 || step.peak > 0.15) && !nothingNew)) {
    ccTracker_.update(step.thumb.image, step.out, kFilterRate);
  }
  if (steady) {
    meanSimilarity_.add(lastSimilarity_);  // of the step before: this mean runs a frame behind
    meanPsr_.add(step.psr);
    meanPeak_.add(step.peak);
  }
}

}  // namespace tolvane
