// The light engine: it weighs the point tracker, the colour histogram and one gray correlation
// filter against each other, and keeps the target's size.
#pragma once

#include "tracker/cc_tracker.h"
#include "tracker/corr_engine_base.h"

namespace tolvane {

struct LiteHeldStep;

class LiteEngine final : public CorrEngineBase {
 public:
  // `linear` selects the linear filter instead of the Gaussian kernel.
  explicit LiteEngine(bool linear);

  bool update(const tcv::FourccBuffer& frame, const cv::Rect2d& rect, double learningRate) override;

 private:
  bool train(ThumbBuffer& thumb, cv::Rect2d& rect) override;
  bool heldStep(ThumbBuffer& thumb, cv::Rect2d& rect) override;
  bool lostStep(ThumbBuffer& thumb, cv::Rect2d& rect) override;

  // The stages of the held step, in their order (lite_engine_held.cpp).
  void proposePosition(LiteHeldStep& step);
  void correlate(LiteHeldStep& step);
  void overrideByFlow(LiteHeldStep& step) const;
  void reviewAcceptedResult(LiteHeldStep& step);
  void fallBackOnFlow(LiteHeldStep& step) const;
  void resolveWait(LiteHeldStep& step);
  void learn(const LiteHeldStep& step);

  cv::Rect2d pickByColour(const LiteHeldStep& step);
  bool prefersEarlyFlow(const LiteHeldStep& step) const;
  bool looksOccluded(const LiteHeldStep& step) const;
  bool prefersCorrelation(const LiteHeldStep& step) const;

  bool isConfirmedByColour(double similarity) const;

  CorrFilterModel ccModel_;
  CcTracker ccTracker_;
};

}  // namespace tolvane
