// The engine that follows position by correlation and size by a scale filter. It never doubts its
// result, and does not look for a target that has left the frame.
#pragma once

#include "tracker/cc_tracker.h"
#include "tracker/corr_engine_base.h"
#include "tracker/scale_estimate.h"

namespace tolvane {

class ScaleEngine final : public CorrEngineBase {
 public:
  ScaleEngine();

  bool update(const tcv::FourccBuffer& frame, const cv::Rect2d& rect, double learningRate) override;

 private:
  bool train(ThumbBuffer& thumb, cv::Rect2d& rect) override;
  bool heldStep(ThumbBuffer& thumb, cv::Rect2d& rect) override;

  CorrFilterModel ccModel_;
  CcTracker ccTracker_{false, "CC"};
  ScaleEstimator scaleEstimator_;
  ScaleFilterModel scaleModel_;
};

}  // namespace tolvane
