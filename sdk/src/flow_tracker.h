// The point tracker: follows a target from one thumb image to the next by the median flow of a few
// corner points in a small gray patch around it.
#pragma once

#include <opencv2/core/mat.hpp>

#include "flow_core.h"
#include "search_region_scaler.h"

namespace tolvane {

// Those of the optical flow itself are the core's FlowCoreParams.
struct FlowParams {
  int patchSize = 96;  // the largest mean side of a patch, in samples
  int maxPoints = 20;
  int gridSize = 8;  // candidate points in a row and in a column
};

// On each frame: cropTarget, then trackPoints if that succeeded, then adoptPatch or learnPatch.
// Rectangles are in thumb pixels. Failures are results and record no error.
class FlowTracker : public FlowParams {
 public:
  // The region that learnPatch would sample: `rect` with a margin of `c` times its size.
  cv::Rect2d trackRegion(cv::Size thumbSize, const cv::Rect2d& rect, double c) const;

  // Samples a new reference patch.
  bool learnPatch(const tcv::FourccBuffer& thumb, const cv::Rect2d& rect, double c);

  // Makes the current patch the reference.
  void adoptPatch();

  // Samples the current patch from `box`, the reference patch's region in this thumb. The reference
  // loses whatever part of it lies outside the thumb.
  bool cropTarget(const tcv::FourccBuffer& thumb, const cv::Rect2d& box);

  // Moves `rect`, and with `sizeChange` scales it, by the flow between the patches. It may have
  // moved even if the result is false. `motion` is the expected move, in thumb pixels.
  bool trackPoints(const tcv::FourccBuffer& thumb, cv::Rect2d& rect, cv::Point2d motion,
                   bool sizeChange);

  // After trackPoints: tracks the scene around `rect` instead, into `points` and `trackedPoints`.
  bool trackBackground(const cv::Rect2d& rect);

  // How far the last step can be trusted.
  int goodCount() const { return core.goodCount; }
  bool isFlowReliableLoose() const;
  bool isFlowReliable() const;
  bool isFlowReliableStrict() const;
  bool isScaleReliable() const;
  bool isFlowDense() const;

  FlowCore core;
  PointList points;         // on the reference patch
  PointList trackedPoints;  // the same ones on the current patch
  cv::Point2d shift;        // of the last step, in samples
  double scale = 1;         // of the last step, 0.875 to 1.125
  SearchRegionScaler scaler{SearchRegionScaler::kTemplateSize};
  cv::Mat refPatch;
  cv::Mat curPatch;
  bool adopted = false;  // the core already has the reference patch's pyramid

 private:
  // The last step kept at least that many points, with a median error below that.
  bool kept(int count, double error) const {
    return core.goodCount >= count && core.medianFb < error;
  }

  bool cutReference(const cv::Rect2d& box, const cv::Rect2d& visible);

  // In patch samples.
  bool stepPoints(cv::Rect2d& target, cv::Point2f hint, bool useSize);
  bool isStepPlausible(const cv::Rect2d& before, const cv::Rect2d& after) const;
  bool regionStillMatches(const cv::Rect2d& before, const cv::Rect2d& after) const;
};

}  // namespace tolvane
