// The last stage of the combined engine's held step: which models learn the result, and how fast.
#include <algorithm>

#include "tracker/track_engine5_held.h"

namespace tolvane {
namespace {

struct LearningRates {
  int histShift;
  double filter;
  double scale;
};
constexpr LearningRates kUsualRates{6, 0.045, 0.06};
constexpr LearningRates kRecoveryRates{7, 0.03, 0.03};

constexpr int kBelowLearnInterval = 5;
constexpr int kSnapshotInterval = 60;

// With such a response the filter knows this view already.
constexpr double kSaturatedPsr = 60;
bool isResponseSaturated(const HeldStep& s) { return s.psr >= kSaturatedPsr && s.peak >= 0.8; }

bool teachesHistogram(const HeldStep& s) {
  if (!(s.similarity > 0.1)) return false;
  if (s.psr > 10 || s.peak > 0.25) return s.similarity < 0.95;
  return s.csfValid && (s.contrast > 2 || s.segConfirm) && s.similarity < 0.75;
}

bool teachesFilter(const HeldStep& s, int framesTracked) {
  return (s.psr > 16 || s.similarity > 0.15) && !(isResponseSaturated(s) && framesTracked >= 60);
}

bool teachesScale(const HeldStep& s, int framesTracked) {
  const bool nothingNew = s.psr >= kSaturatedPsr && s.similarity >= 0.8 && framesTracked >= 30;
  return (s.psr > 10 || s.similarity > 0.65) && s.merged.psr > 14 && !nothingNew;
}

bool teachesSegmentation(const HeldStep& s, int framesTracked) {
  const MergedDetection& m = s.merged;
  const bool stillForming = framesTracked < 30 || (framesTracked < 60 && s.coverage > 0.4);
  return s.csfValid && ((s.segConfirm && (m.peak > 0.35 || stillForming)) ||
                        (s.psr > 15 && m.peak > 0.3) || (m.psr > s.psr && m.peak > 0.25));
}

bool isWorthASnapshot(const HeldStep& s) {
  return s.isOutInside() && s.similarity > 0.6 && s.psr > 15 && s.merged.psr > 15 &&
         !isResponseSaturated(s);
}

}  // namespace

void TrackEngine5::learn(const HeldStep& step) {
  if (!step.accepted || !learnWhileHeld || checkFrame || (isWaiting() && !step.learnAll)) return;

  const bool steady = step.relMotion < kFastMotion;
  if (steady) {
    meanSimilarity_.add(step.similarity);
    meanPsr_.add(std::min(step.psr, kSaturatedPsr));
    meanPeak_.add(step.peak);
  }

  // The segmentation goes first: the histogram's learning replaces the prepared region.
  const bool learnsSeg =
      step.segEval && (step.learnAll || teachesSegmentation(step, framesTracked));
  // A rect that leaves the prepared region teaches the segmentation nothing, nor then what lies
  // below the target.
  const bool segUpdated = learnsSeg && updateSeg(step.out, step.contrast < 0 || step.learnAll);

  const auto learns = [&](bool onItsMerits) {
    return step.learnAll || (steady && !isRecovering() && onItsMerits);
  };
  const LearningRates& rates = isRecovering() ? kRecoveryRates : kUsualRates;
  const tcv::FourccBuffer& image = step.thumb.image;
  if (learns(teachesHistogram(step))) retriever_.learn(image, step.out, rates.histShift);
  if (learns(teachesFilter(step, framesTracked))) {
    csfTracker_.update(image, step.out, rates.filter);
    if (segUpdated && isEveryNthHeldFrame(kBelowLearnInterval)) {
      csfBelow_.update(image, step.out + cv::Point2d(0, step.out.height), kUsualRates.filter);
    }
  }

  // A size that the scale filter has just chosen itself teaches it less, so it then waits longer.
  const bool scaleIsDue = scaleLearnCount_ >= (scaleCheckCount_ >= 1 ? 1 : 2);
  if (sizeChange && scaleIsDue && learns(teachesScale(step, framesTracked))) {
    scaleEstimator_.update(image, step.out, rates.scale);
    scaleLearnCount_ = 0;
  } else {
    countUp(scaleLearnCount_);
  }

  if (isEveryNthHeldFrame(kSnapshotInterval) && !isWaiting() && isWorthASnapshot(step)) {
    pool_.add(false, true);
  }
}

}  // namespace tolvane
