// The combined engine's step for a target that was found on the last frame, and those of its stages
// that find the position.
#include "tracker/track_engine5_held.h"

#include <algorithm>
#include <cmath>

#include "tcv/base/utility.h"

namespace tolvane {
namespace {

using tcv::square;

// For so many held steps after an event or a view change the picture is not to be trusted.
constexpr int kEventSteps = 29;
constexpr int kViewChangeSteps = 7;

constexpr double kDecisivePsr = 40;  // no other cue moves a result with a response this clear

// Counts a step of the window that `count` is in, if it is in one.
bool stepThroughWindow(int& count, int length) {
  const bool active = count >= 1 && count <= length;
  if (active) ++count;
  return active;
}

// When the flow has failed, the filter must be clear or its colours about as good as the flow's.
bool isResponsePlausible(const HeldStep& s) {
  return s.flowOK || s.psr > 12 || s.csfSimilarity > std::max(s.flowSimilarity - 0.1, 0.4);
}

// Fast motion blurs the picture, which excuses a weak response.
bool isResponseSupported(const HeldStep& s) {
  return (s.flowOK && s.flowLoose) || (s.peak > 0.12 && s.psr > 6.5) || s.relMotion > 0.2;
}

// The target's colours lie where the response peaks: adding them has made a clear peak.
bool mergeConfirms(const HeldStep& s) {
  const MergedDetection& m = s.merged;
  const bool standsOut = s.contrast > 2;
  return (m.psr > 10 && (m.peak > 0.25 || m.peak > std::max(s.peak + 0.08, 0.2))) ||
         (m.psr > 8 && (m.peak > std::max(s.peak + 0.1, 0.25) || (standsOut && m.peak > 0.25))) ||
         (m.psr > 6 && standsOut && m.peak > 0.35);
}

bool hasSolidMask(const HeldStep& s) {
  return s.coverage > 0.35 || (s.coverage > 0.25 && s.meanProb > 230);
}

bool mayDriftToMask(const HeldStep& s, double maskContrast) {
  return s.psr < kDecisivePsr && s.relMotion < 0.2 && s.coverageRatio > 0.5 && s.merged.psr < 30 &&
         maskContrast > std::max(s.contrast, 0.75);
}

// The mask pulls less the faster the target and the clearer the response.
double maskWeight(const HeldStep& s) {
  const bool colourHelps = s.csfValid && (s.merged.psr > s.psr || s.merged.peak > 0.32);
  const double strength = colourHelps || !s.isOutInside() ? 0.25 : 0.05;
  return strength * std::exp(-square(s.relMotion / 0.15)) * std::exp(-square(s.psr / 50));
}

// Just after an event or a view change the target is never given up, and moves only on good
// evidence.
void holdThroughTransition(HeldStep& step) {
  if (!step.isConfirmed()) step.out = step.start;
  step.accepted = step.learnAll = true;
}

}  // namespace

bool TrackEngine5::heldStep(ThumbBuffer& thumb, cv::Rect2d& rect) {
  retriever_.cacheEnabled = true;
  HeldStep step = beginStep(thumb, rect);

  proposePosition(step);
  commitProposal(step);
  correlate(step);
  overrideByFlow(step);
  if (!transition_ && tcv::intersectionOverUnion(step.out, step.flowRect) > 0.4) {
    step.flowTaken = true;
  }
  confirmBySegmentation(step);
  if (step.segEval && hasSolidMask(step)) recentreOnMask(step);
  step.similarity = similarityAt(step, step.out);

  refreshAnchor(step);
  checkExperts(step);
  resolveWait(step);
  testForOcclusion(step);
  acceptYoungTarget(step);
  if (transition_) holdThroughTransition(step);

  correctSize(step);
  runRecovery(step);
  if (step.segEval && framesTracked < kYoungFrames) seg_.blendTrainCoverage();
  learn(step);

  if (step.similarity >= 0) lastSimilarity_ = step.similarity;
  if (step.psr >= 0) lastPsr_ = step.psr;
  if (step.peak >= 0) lastPeak_ = step.peak;
  retriever_.cacheEnabled = false;
  rect = step.out;
  return step.accepted;
}

HeldStep TrackEngine5::beginStep(const ThumbBuffer& thumb, const cv::Rect2d& rect) {
  eventActive_ = stepThroughWindow(eventCount, kEventSteps);
  viewActive_ = stepThroughWindow(viewChangeCount, kViewChangeSteps);
  transition_ = eventActive_ || viewActive_;

  HeldStep step(measureMotion(thumb, rect), thumb);
  step.flowLoose = flow.isFlowReliableLoose();
  return step;
}

void TrackEngine5::proposePosition(HeldStep& step) {
  step.flowTaken =
      step.flowAccepted && (!transition_ || (flow.isFlowReliable() && cv::norm(flow.shift) < 3));
  if (step.flowTaken) {
    step.out = step.flowRect;
  } else if (transition_) {
    step.out = step.flowRect = step.start;
  } else {
    searchByColour(step);
  }
}

void TrackEngine5::searchByColour(HeldStep& step) {
  step.searched = true;
  const cv::Rect2d predicted = step.thumb.toThumb(predictedRect);
  if (!prepareAround(step.thumb.image, step.start, 1.25)) {
    step.out = predicted;
    return;
  }

  step.flowSimilarity = retriever_.similarity(step.flowRect);
  if (!isWaiting() && calcProbability(step.start) &&
      seg_.segCandidates(segCandidates_, toSample(step.start), 3, 3)) {
    step.out = pickSegCandidate(step);
  } else {
    step.out = step.flowSimilarity > retriever_.similarity(predicted) ? step.flowRect : predicted;
  }
}

// The candidate with the best colours for its distance, unless the flow's rectangle is as good.
cv::Rect2d TrackEngine5::pickSegCandidate(const HeldStep& step) {
  const double reach =
      tcv::atLeastEpsilon(16 * (square(step.start.width) + square(step.start.height)));
  ScoredRect best;
  double bestMeanProb = 0;
  for (const ScoredRect& candidate : segCandidates_) {
    const cv::Rect2d rect = fromSample(candidate);
    const cv::Point2d move = step.moveTo(rect);
    const double score = retriever_.similarity(rect) * std::exp(-move.dot(move) / reach);
    if (score > best.score) {
      best = ScoredRect(rect, score);
      bestMeanProb = candidate.score;
    }
  }

  const bool beatsFlow = seg_.meanProbAt(toSample(step.flowRect)) < bestMeanProb &&
                         step.flowSimilarity < best.score + 0.08;
  return beatsFlow ? best.rect() : step.flowRect;
}

// The region prepared here serves every colour measure until the models learn.
void TrackEngine5::commitProposal(HeldStep& step) {
  predictedRect = step.thumb.toFrame(step.out);
  step.relMotion = step.relativeMotion(step.out);
  if (step.flowOK && cv::norm(flow.shift) < 8 && step.relMotion < kFastMotion &&
      flow.isFlowReliableStrict()) {
    accScale_ *= flow.scale;
  }
  step.prepared = retriever_.prepareRegion(step.thumb.image, step.out, true);
  if (!step.searched) step.flowSimilarity = similarityAt(step, step.flowRect);
}

double TrackEngine5::similarityAt(const HeldStep& step, const cv::Rect2d& rect) {
  return step.prepared ? retriever_.similarity(rect) : 0;
}

void TrackEngine5::correlate(HeldStep& step) {
  ScoredRect located(step.out);
  const bool confident = csfTracker_.detect(step.thumb.image, located, lostFrames());
  step.csfRect = located.rect();
  step.psr = csfTracker_.psr();
  step.peak = located.score;
  step.csfSimilarity = similarityAt(step, located);

  const bool staysWithFlow = step.flowTaken && cv::norm(csfTracker_.offset()) < 4;
  step.csfValid = confident && (!transition_ || step.psr > 14 || staysWithFlow);
  step.accepted = step.csfValid && isResponsePlausible(step) && isResponseSupported(step);
  if (step.accepted) step.out = step.csfRect;
}

// Where flow and filter disagree, the flow wins if it has the better colours and the response does
// not speak against it.
void TrackEngine5::overrideByFlow(HeldStep& step) const {
  const double gap = cv::norm(tcv::centreOf(step.flowRect) - tcv::centreOf(step.csfRect));
  const bool disagree = gap / step.targetSize(step.out) > 0.05;
  if (!(disagree && step.psr < kDecisivePsr && step.flowSimilarity > step.csfSimilarity)) return;

  double flowPeak = 0;
  const double flowPsr = csfTracker_.psrOfRect(step.flowRect, &flowPeak);
  const bool atBorder = !step.isOutInside() || !insideThumb(step.flowRect, step.thumb);
  const bool holdsAtBorder = atBorder && step.flowSimilarity > 0.5 && step.flowOK && flowPsr > 3;
  if (holdsAtBorder || flowPsr > step.psr) step.out = step.flowRect;
}

void TrackEngine5::confirmBySegmentation(HeldStep& step) {
  const cv::Rect2d inSample = toSample(step.out);
  step.segEval = step.prepared && calcProbability(step.out) && seg_.evaluate(inSample);
  step.coverage = seg_.coverage();
  step.meanProb = seg_.meanProb();
  if (!step.segEval) return;

  step.contrast = seg_.contrastAt(inSample);
  step.coverageRatio = coverageRatio();
  step.maskRect = fromSample(inSample);
  if (framesTracked < 6) return;

  step.merged = detectMerged(step.flowRect);
  step.segConfirm = mergeConfirms(step);
  if (step.segConfirm && step.merged.psr + 2 > step.psr) {
    step.accepted = true;
    step.learnAll = step.merged.peak > 0.32 && step.psr < 25;
  }
}

void TrackEngine5::recentreOnMask(HeldStep& step) {
  cv::Rect2d inSample = toSample(step.out);
  const double maskContrast = seg_.recentre(inSample);
  step.maskRect = fromSample(inSample);

  if (mayDriftToMask(step, maskContrast)) {
    const double weight = maskWeight(step);
    step.out = tcv::mixRects(step.maskRect, weight, step.out, 1 - weight);
  }
  if (step.isConfirmed() && step.psr < kDecisivePsr && step.merged.psr > step.psr) {
    step.out = averageRect(step.merged.rect, step.out);
  }
  if (maskContrast > 1.2 && !step.isOutInside()) step.out = averageRect(step.maskRect, step.out);
  step.contrast = std::max(maskContrast, step.contrast);
}

}  // namespace tolvane
