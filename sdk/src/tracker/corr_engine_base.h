// What the engines with a correlation tracker share: the histogram tracker, the statistics by which
// they notice an occlusion, and the opening moves of their steps.
#pragma once

#include <climits>

#include "baseengine.h"
#include "retriever.h"
#include "tracker/corr_tracker.h"
#include "tracker/scale_estimate.h"

namespace tolvane {

struct RunningMean {
  void add(double sample) {
    value = primed ? value * (1 - rate) + sample * rate : sample;
    primed = true;
  }

  double value = 0;
  double rate = 0.1;
  bool primed = false;  // until then `value` is only a guess, which the first sample replaces
};

// What is known of a held target's motion before its appearance is looked at. In thumb pixels.
struct MotionEvidence {
  // Both are 0 for a move or a velocity too small to have a direction.
  double cosineToVelocity(cv::Point2d move) const;
  double flowCosine() const { return cosineToVelocity(moveTo(flowRect)); }

  cv::Point2d moveTo(const cv::Rect2d& rect) const;

  // The diagonal of the target, averaged over `start` and `rect`; never 0.
  double targetSize(const cv::Rect2d& rect) const;

  // The mean of the velocity and the move to `rect`, in target sizes.
  double relativeMotion(const cv::Rect2d& rect) const;

  cv::Rect2d start;  // where the target was
  cv::Point2d velocity;
  cv::Rect2d flowRect;        // where the point tracker left it, even if it failed
  bool flowOK = false;        // the point tracker succeeded
  bool flowAccepted = false;  // and nothing speaks against its answer
};

class CorrEngineBase : public BaseEngine {
 protected:
  // From this relative motion on the picture is too blurred to learn from.
  static constexpr double kFastMotion = 0.5;

  CorrEngineBase();

  void updateModel(ThumbBuffer& thumb, const cv::Rect2d& rect) override;

  MotionEvidence measureMotion(const ThumbBuffer& thumb, const cv::Rect2d& rect);

  // Opens a lost step: whatever is found has to earn a good PSR before the models learn from it.
  void noteLostStep();

  bool isWaiting() const { return waitPsr_ > 0; }
  void suspectOcclusion(double psrToWaitFor);
  void releaseWait();

  // The parts of `update`. Each of the last three records an error when it fails.
  static bool isWorthLearning(const cv::Rect2d& rect, double rate);
  bool reteachRetriever(const tcv::FourccBuffer& frame, const cv::Rect2d& rect, double rate);
  static bool reteach(CorrTracker& tracker, const tcv::FourccBuffer& frame, const cv::Rect2d& rect,
                      double rate);
  bool reteach(ScaleEstimator& estimator, const tcv::FourccBuffer& frame, const cv::Rect2d& rect,
               double rate) const;

  // A target may be followed for longer than an int can count.
  static void countUp(int& counter) { counter += counter < INT_MAX; }

  Retriever retriever_;

  // Of the last held step; 0 after a loss.
  double lastSimilarity_ = 0;
  double lastPsr_ = 0;
  double lastPeak_ = 0;

  RunningMean meanSimilarity_{0.9};
  RunningMean meanPsr_{20.0};
  RunningMean meanPeak_{1.0};

  int occlusionCount_ = 0;  // suspected occlusions and lost steps since the wait began
  double waitPsr_ = 0;      // if above 0, the PSR to exceed before the models learn freely again
};

}  // namespace tolvane
