// The correlation tracker on plain pixel values: gray, or blue, green and red.
#pragma once

#include "tracker/corr_tracker.h"

namespace tolvane {

class CcTracker final : public CorrTracker {
 public:
  // `linear` selects the linear filter instead of the Gaussian kernel.
  CcTracker(bool linear, const char* name) : CorrTracker(name), linear_(linear) {}

  bool init(const tcv::FourccBuffer& frame, const cv::Rect2d& rect, double a) override;
  bool extractFeatures(const tcv::FourccBuffer& frame, const cv::Rect2d& rect,
                       bool randomFill) override;

  // Learns the patch at `rect`, then detects on that very patch, at level 0.
  bool updateAndDetect(const tcv::FourccBuffer& frame, ScoredRect& rect, double rate);

 private:
  bool linear_;
};

}  // namespace tolvane
