// A correlation tracker in log-polar coordinates, where a change of scale is a horizontal shift.
#pragma once

#include "tracker/corr_tracker.h"

namespace tolvane {

// Unlike the other trackers it owns its model.
class CcTrackerRs final : private CorrTracker {
 public:
  CcTrackerRs() : CorrTracker("") { setModel(&ownModel_); }

  using CorrTracker::peak;
  using CorrTracker::psr;
  using CorrTracker::setKeepColour;
  using CorrTracker::setTemplateSize;
  using CorrTracker::update;

  bool init(const tcv::FourccBuffer& frame, const cv::Rect2d& rect, double a) override;

  // Cuts the patch, resamples it and computes its features.
  bool map2Polar(const tcv::FourccBuffer& frame, const cv::Rect2d& rect, bool randomFill);

  // The factor by which the target has grown, or -1 on failure. `rect` is scored but not moved.
  double detect(const tcv::FourccBuffer& frame, ScoredRect& rect);

 private:
  bool extractFeatures(const tcv::FourccBuffer& frame, const cv::Rect2d& rect,
                       bool randomFill) override {
    return map2Polar(frame, rect, randomFill);
  }
  double logMaxRadius() const;
  void buildLogPolarTable();

  cv::Mat logPolarTable_;  // the source pixel for each angle (row) and radius (column)
  cv::Mat polarPatch_;
  CorrFilterModel ownModel_;
};

}  // namespace tolvane
