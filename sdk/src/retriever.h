// The colour-histogram tracker that every engine holds. To the scoring, learning and mean shift of
// its base classes it adds the searches that find a target again.
#pragma once

#include <opencv2/core/mat.hpp>

#include "mean_shift_model.h"
#include "scored_rect.h"
#include "tcv/base/alloc.h"

namespace tolvane {

// The searches sample at the coarser `searchKernel`, and that sample stays prepared after them.
// When they return false, `rect` is unchanged.
class Retriever : public MeanShiftModel {
 public:
  Retriever();

  // To be called after `init`.
  void initSearchKernel(int searchSize, double sigma);

  // Builds the model and sets `threshold` by how well the target stands out from its surroundings.
  bool train(const tcv::FourccBuffer& frame, const cv::Rect2d& rect, double relativeSize);

  // Looks for a lost target of rect's size, but not in `avoid`, in a window that grows with
  // `strictness`, the number of frames lost. `frameSize` is that of the whole camera frame in the
  // pixels of `frame`, which may show only a part of it. The score is a similarity.
  bool redetect(const tcv::FourccBuffer& frame, cv::Size frameSize, ScoredRect& rect,
                int strictness, const tcv::Vector<cv::Rect2d>& avoid = {});

  // Finds the window richest in the target's colours within `margin` target sizes of `rect`. The
  // score is its mean probability, 0 to 255.
  bool searchAround(const tcv::FourccBuffer& frame, ScoredRect& rect, double margin);

  double threshold = 0.75;  // 0.4 to 0.75
  LocalWeightedHistogram searchKernel;
  CompactHistogramParams regionParams;  // gives a region's histogram the mass of the model

 private:
  double acceptanceThreshold(cv::Size frameSize, const cv::Rect2d& rect);
  bool backProjectRegion(const tcv::FourccBuffer& frame, const cv::Rect2d& region,
                         cv::Size2d target, const tcv::Vector<cv::Rect2d>& avoid);

  // In sample coordinates.
  bool testCandidates(ScoredRect& rect, const tcv::Vector<ScoredRect>& candidates);
  bool voteCandidates(ScoredRect& rect, const tcv::Vector<ScoredRect>& candidates);
  void refineLocally(ScoredRect& rect, int radius, double step);

  CompactHistogram background_;
  cv::Mat probability_;
  cv::Mat probabilitySums_;
  tcv::Vector<ScoredRect> candidates_;
};

}  // namespace tolvane
