// The combined engine's step for a lost target: the histogram tracker proposes a place, and the
// filter and the segmentation have to confirm it.
#include <algorithm>

#include "tracker/step_geometry.h"
#include "tracker/track_engine5.h"

namespace tolvane {

// The evidence for one candidate. In thumb pixels.
struct LostStep {
  double lowerPsr() const { return std::min(psr, merged.psr); }

  ScoredRect proposal;  // of the histogram tracker

  // The correlation filter, started there.
  ScoredRect csfRect;
  bool csfOK = false;
  double psr = 0;
  double peak = 0;

  // The colours where it ended.
  double similarity = 0;
  bool segOK = false;
  double coverage = 0;
  double trainCoverage = 0;
  double coverageRatio = 0;
  double contrast = 0;

  MergedDetection merged;
};

namespace {

constexpr int kTryExpertsFromFrame = 10;

// Colour names that are so common in a background that they prove little.
constexpr int kDarkChannel = 0;
constexpr int kPaleChannel = 5;

bool hasTargetColours(const LostStep& s) {
  return s.similarity >= 0.55 || (s.csfOK && s.coverage > 0.4);
}

// Each cue that is weak has to be made up for by a clearer response.
bool outweighsCommonColour(const LostStep& s, double goodSimilarity) {
  const double psr = s.lowerPsr();
  return psr >= 15 && (s.contrast >= 2 || psr >= 16) && (s.contrast >= 1.6 || psr >= 17) &&
         (s.similarity >= goodSimilarity || psr >= 18);
}

bool mergeConfirms(const LostStep& s) {
  return s.merged.found && s.merged.psr + s.psr > 19 &&
         ((s.csfOK && (s.contrast > 1.5 || s.merged.psr > std::min(s.psr + 2, 15.0))) ||
          (s.psr > 10 && s.contrast > 1.6 && s.coverage > 0.75) ||
          (s.psr > 8 && s.contrast > 2 && s.coverage > 0.5));
}

bool hasFirmResponse(const LostStep& s) {
  return s.csfOK && (s.similarity > 0.6 || s.psr > 12 || s.contrast > 1.5);
}

bool hasStrongResponse(const LostStep& s) {
  return s.csfOK && (s.similarity > 0.75 || s.psr > 14 || s.contrast > 2);
}

bool hasStrongMerge(const LostStep& s) {
  const double psrSum = s.psr + s.merged.psr;
  return (s.merged.peak > 0.3 && (s.lowerPsr() > 10 || psrSum > 27)) ||
         (s.merged.peak > 0.32 && psrSum > 25);
}

// Only for a target that the segmentation could tell from its surroundings at training.
bool maskConfirms(const LostStep& s) {
  const double ratio = s.coverageRatio;
  const bool standsOut = s.contrast > 2.5 || (s.psr > 6 && s.contrast > 2.3) ||
                         (s.psr > 7 && ratio > 0.65 && s.contrast > 1.7) ||
                         (s.psr > 7.5 && ratio > 0.7 && s.contrast > 1.6) ||
                         (s.psr > 8 && ratio > 0.75 && s.contrast > 1.5);
  return s.trainCoverage > 0.4 &&
         ((ratio > 0.5 && standsOut) || (s.similarity > 0.65 && s.psr > 8 && s.contrast > 2));
}

bool histogramConfirms(const LostStep& s, double usualSimilarity) {
  return s.peak > 0.15 &&
         ((s.psr > 8 && s.similarity > std::max(0.975 * usualSimilarity, 0.925)) ||
          (s.psr > 9 && s.contrast > 1.5 && s.similarity > std::max(0.95 * usualSimilarity, 0.85)));
}

}  // namespace

bool TrackEngine5::lostStep(ThumbBuffer& thumb, cv::Rect2d& rect) {
  noteLostStep();
  TrackExpert* expert = expertToTry();
  if (!expert) return findAgain(thumb, rect);

  restore(expert, false);
  if (!findAgain(thumb, rect)) {
    restore(&pool_.live, false);
    return false;
  }
  restore(expert, true);
  updateSeg(rect, true);
  return true;
}

// After a long loss the experts take turns with the live models, for which the answer is null.
TrackExpert* TrackEngine5::expertToTry() const {
  const int count = static_cast<int>(pool_.experts.size());
  const int lost = lostFrames();
  if (lost < kTryExpertsFromFrame || lost % (count + 1) == 0) return nullptr;
  return pool_.experts[(lost - kTryExpertsFromFrame) % count].get();
}

bool TrackEngine5::findAgain(const ThumbBuffer& thumb, cv::Rect2d& rect) {
  LostStep step;
  step.proposal = ScoredRect(rect);
  if (!retriever_.redetect(thumb.image, frameSizeInThumb(thumb, frameSize()), step.proposal,
                           lostFrames(), avoidRectsInThumb()) ||
      !retriever_.prepareRegion(thumb.image, step.proposal, true)) {
    return false;
  }

  correlate(thumb, step);
  rect = step.csfRect.rect();
  if (!insideThumb(rect, thumb)) return false;

  measureColours(step);
  if (!hasTargetColours(step)) return false;
  if (step.segOK) step.merged = detectMerged(step.proposal);

  const bool isCandidate = mergeConfirms(step) || hasFirmResponse(step) || hasStrongMerge(step);
  if (!isCandidate || !passesColourNameTests(step) || !passesFaceTest(step)) return false;

  if (hasStrongResponse(step) || mergeConfirms(step) || maskConfirms(step) ||
      histogramConfirms(step, meanSimilarity_.value)) {
    return true;
  }
  // A near miss: the next search is centred on it.
  if (step.psr > 5) currentRect = thumb.toFrame(rect);
  return false;
}

void TrackEngine5::correlate(const ThumbBuffer& thumb, LostStep& step) {
  step.csfRect = ScoredRect(step.proposal.rect());
  // A face gets the milder test here because it has another one to pass.
  step.csfOK = csfTracker_.detect(thumb.image, step.csfRect, faceRetrained == 1 ? 1 : lostFrames());
  step.psr = csfTracker_.psr();
  step.peak = step.csfRect.score;
}

void TrackEngine5::measureColours(LostStep& step) {
  step.similarity = retriever_.similarity(step.csfRect);
  const cv::Rect2d inSample = toSample(step.csfRect);
  step.segOK = seg_.evaluateRegion(retriever_.bgrSample, retriever_.binIndex, inSample);
  step.coverage = seg_.coverage();
  step.trainCoverage = seg_.trainCoverage();
  if (step.segOK) {
    step.coverageRatio = coverageRatio();
    step.contrast = seg_.contrastAt(inSample);
  }
}

bool TrackEngine5::passesColourNameTests(const LostStep& step) const {
  return (outweighsCommonColour(step, 0.55) || !csfTracker_.findColorInPatch(kDarkChannel)) &&
         (outweighsCommonColour(step, 0.65) || !csfTracker_.findColorInPatch(kPaleChannel));
}

// A face is taken back only in the surroundings (hair, collar) that it had, or on a very clear
// response.
bool TrackEngine5::passesFaceTest(const LostStep& step) const {
  if (!step.segOK || faceRetrained != 1 || (step.csfOK && step.psr > 18)) return true;
  return colourNameScore(step.csfRect) >= 0.86;
}

}  // namespace tolvane
