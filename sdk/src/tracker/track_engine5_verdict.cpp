// The stages of the combined engine's held step that decide whether the position is the target's:
// drift of the models, occlusion, and recovery on weak evidence.
#include <algorithm>

#include "tracker/track_engine5_held.h"

namespace tolvane {
namespace {

constexpr int kAnchorRefreshStep = 50;
constexpr int kExpertCheckFromFrame = 101;
constexpr int kExpertCheckInterval = 21;
constexpr int kRecoveryFromFrame = 35;

// The fuller the mask, the less it has to stand out.
bool hasMaskReturned(const HeldStep& s) {
  const double ratio = s.coverageRatio;
  return (ratio > 0.8 && s.contrast > 3) || (ratio > 0.9 && s.contrast > 2.5) ||
         (ratio > 1 && s.contrast > 2) || (ratio > 1.1 && s.contrast > 1.85) ||
         (ratio > 1.2 && s.contrast > 1.65);
}

// The target's colours have left the box, and the response is not clear enough to make up for it.
bool hasMaskVanished(const HeldStep& s) {
  return s.coverage < 0.25 && s.merged.peak < 0.25 &&
         ((s.psr < 15 && s.meanProb < 200 && s.merged.psr < 10) ||
          (s.psr < 20 && s.meanProb < 160 && s.merged.psr < 20) ||
          (s.psr < 25 && s.meanProb < 100 && s.merged.psr < 20));
}

// The peak is low, and adding the colours does not raise it.
bool hasResponseFaded(const HeldStep& s) {
  const bool colourAddsNothing = (s.coverage < 0.3 && s.merged.peak < s.peak + 0.02) ||
                                 (s.coverage < 0.2 && s.merged.peak < s.peak + 0.03);
  const bool weak = (s.psr < 20 && s.similarity < 0.65) || (s.psr < 15 && s.similarity < 0.75);
  return s.peak < 0.2 && colourAddsNothing && weak && s.merged.psr < 10;
}

bool endsRecovery(const HeldStep& s) {
  return s.isConfirmed() || ((s.csfValid || s.segConfirm) && (s.contrast > 1.6 || s.psr > 10));
}

// The similarity asked of a recovering target: 0.5, rising to 0.8 between steps 20 and 50.
double recoveryLevel(int recoverySteps) {
  return 0.5 + 0.1 * std::clamp((recoverySteps - 20) / 10.0, 0.0, 3.0);
}

// Whether two of the weaker cues (histogram, mask, flow) agree on a position that the filter did
// not confirm.
bool isRecoverable(const HeldStep& s, int recoverySteps) {
  const bool similar = s.similarity > recoveryLevel(recoverySteps);
  const bool good = similar && s.similarity > 0.6;
  const bool clearMask = s.contrast > 2 && s.coverage > 0.5;
  const bool fairMask =
      (s.contrast > 1.2 && s.coverage > 0.55) || (s.contrast > 1.6 && s.coverage > 0.45);

  const bool byColour = similar && ((s.flowOK && (good || s.coverage > 0.7)) || clearMask ||
                                    (good && s.coverage > 0.4));
  const bool byReliableFlow = s.flowLoose && (good || (fairMask && recoverySteps < 10) ||
                                              (s.contrast > 2 && s.isOutInside()));
  const bool byTakenFlow = s.flowTaken && ((good && (s.csfValid || s.contrast > 2)) ||
                                           (similar && s.coverage > 0.5) || clearMask);
  return byColour || byReliableFlow || byTakenFlow;
}

}  // namespace

// A target held without a break from the start is by now known better than its first frame shows.
void TrackEngine5::refreshAnchor(const HeldStep& step) {
  if (step.accepted && heldFrames() == kAnchorRefreshStep &&
      framesTracked <= kAnchorRefreshStep + 1) {
    cloneTo(pool_.live, *pool_.experts.front());
  }
}

// Returns to an earlier snapshot that fits this frame about as well as the live models do.
void TrackEngine5::checkExperts(HeldStep& step) {
  const bool allowed =
      step.isOutInside() && step.flowTaken && framesTracked >= kExpertCheckFromFrame;
  if (!allowed || poolCheckCount_ < kExpertCheckInterval) {
    countUp(poolCheckCount_);
    return;
  }
  poolCheckCount_ = 0;

  const auto [expert, score] = findClosest(step.prepared);
  if (!(score > 0.52 && (score > step.similarity || expert->keptAtTrain))) return;

  const double liveScore = csfTracker_.modelScore(*csfTracker_.model(), true);
  if (csfTracker_.modelScore(expert->filterModel, true) >
      std::clamp(liveScore - 0.02, 0.73, 0.95)) {
    restore(expert, true);
    step.accepted = step.learnAll = true;
  }
}

void TrackEngine5::resolveWait(HeldStep& step) {
  if (!isWaiting()) return;
  if (step.psr > std::max(waitPsr_, 14.0) || (step.psr > 7.5 && hasMaskReturned(step))) {
    releaseWait();
    return;
  }

  const bool collapsed = step.psr < 10 && waitPsr_ > 18;
  const bool waitedInVain = occlusionCount_ >= 16 && (step.psr < 15 || step.coverage < 0.2);
  if (collapsed || waitedInVain) {
    // The live models may have learnt some of what covers the target.
    restore(pool_.experts.back().get(), true);
    step.accepted = false;
  }
}

// A suspicion stops the learning but leaves the result accepted.
void TrackEngine5::testForOcclusion(const HeldStep& step) {
  const bool testable = step.accepted && !transition_ && step.merged.found &&
                        framesTracked > kYoungFrames && step.isOutInside();
  if (testable && (hasMaskVanished(step) || hasResponseFaded(step))) {
    suspectOcclusion(std::max(step.psr, 10.0) + 1);
  }
}

// A young filter may not know the target yet; flow and colour stand in for it.
void TrackEngine5::acceptYoungTarget(HeldStep& step) {
  if (step.accepted || framesTracked >= kYoungFrames || isWaiting()) return;

  const bool hasMask = step.segEval && step.coverageRatio > 0.5;
  const bool byFlow = step.flowLoose && (step.similarity > 0.6 || hasMask);
  if (!byFlow && !(hasMask && step.contrast > 1.5)) return;

  step.accepted = step.learnAll = true;
  if (hasMask) {
    step.out = averageRect(step.out, step.maskRect);
    step.similarity = similarityAt(step, step.out);
  }
}

void TrackEngine5::runRecovery(HeldStep& step) {
  if (transition_) return;
  if (isRecovering()) countUp(recoveryCount_);

  if (step.accepted) {
    if (endsRecovery(step)) recoveryCount_ = -1;
  } else if (isRecovering() || step.segEval) {
    applyRecoveryRules(step);
  }
}

void TrackEngine5::applyRecoveryRules(HeldStep& step) {
  // One face has the colours of any other.
  if (faceRetrained == 1 || !isRecoverable(step, recoveryCount_)) return;

  const bool similar = step.similarity > recoveryLevel(recoveryCount_);
  if (framesTracked >= kRecoveryFromFrame) {
    recoveryCount_ = std::max(recoveryCount_, 0);
    if (step.psr > 5 && similar) {
      // A wrong size may be why the filter fails, so it creeps back to the one first given.
      const cv::Size2d firstSize = step.thumb.toThumb(targetRect).size();
      step.out =
          tcv::rectAround(tcv::centreOf(step.out), step.start.size() * 0.975 + firstSize * 0.025);
    }
  }

  step.accepted = true;
  if (step.flowTaken && !isWaiting() &&
      (!similar || !step.isOutInside() || framesTracked < kYoungFrames)) {
    step.learnAll = true;
  }
}

}  // namespace tolvane
