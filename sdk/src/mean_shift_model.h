// The middle layer of the histogram tracker: follows the colour model by mean shift, and tries a
// larger and a smaller size.
#pragma once

#include <opencv2/core/mat.hpp>

#include "histogram_model.h"
#include "scored_rect.h"

namespace tolvane {

class MeanShiftModel : public HistogramModel {
 public:
  MeanShiftModel();

  void init(int modelSize, double sigma, int iterations);

  // `relativeSize` is the target's size as a share of the whole frame's.
  bool buildModel(const tcv::FourccBuffer& frame, const cv::Rect2d& rect, double relativeSize);

  // Prepares `rect`, with `enlarge` together with the room that mean shift needs around it.
  bool prepareRegion(const tcv::FourccBuffer& frame, const cv::Rect2d& rect, bool enlarge);

  // Cuts into `out.patch` the BGR sample that prepareRegion(frame, rect, true) would take, with its
  // mapping in `out`, and leaves the prepared region alone: for a caller that wants no HSV.
  bool sampleEnlarged(const tcv::FourccBuffer& frame, const cv::Rect2d& rect,
                      SearchRegionScaler& out) const;

  // Moves and scores `rect` in the prepared region, and tells whether the score is convincing.
  // `strictness` is the number of frames for which the target has been lost. Other sizes are tried
  // when |scaleRate| > 0.01, which replaces the prepared region.
  bool meanShiftTrack(const tcv::FourccBuffer& frame, ScoredRect& rect, int strictness,
                      double scaleRate);

  double scaleMargin = 1;  // the room around a target, in target sizes: 1 to 1.5
  int maxIterations = 0;
  double sizeBlend = 0.5;  // the weight of the old size when another one wins
  double scaleStep = 0.1;
  double minWidthFactor = 0.25;
  double minWidth = 0;  // below this no size is tried

 private:
  void updateWeights();
  cv::Point2d centroidOffset() const;
  double meanShiftIterate(cv::Point2d& point);
  double meanShiftStep(cv::Rect2d& rect);
  void tryScale(const tcv::FourccBuffer& frame, const cv::Rect2d& start, double factor,
                ScoredRect& rect);

  cv::Mat patch;                // the bin indices of the current window
  tcv::Vector<double> weights;  // for each bin, how much the window lacks of it
  cv::Mat window;               // CV_32F, the spatial weights of the centroid
};

}  // namespace tolvane
