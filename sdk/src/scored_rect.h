// The rectangle with a score that the trackers and the candidate samplers pass to each other.
#pragma once

#include <opencv2/core/types.hpp>

namespace tolvane {

struct ScoredRect : cv::Rect2d {
  ScoredRect() = default;
  explicit ScoredRect(const cv::Rect2d& bounds, double initialScore = 0)
      : cv::Rect2d(bounds), score(initialScore) {}

  // The geometry alone: assigning to it keeps the score.
  cv::Rect2d& rect() { return *this; }
  const cv::Rect2d& rect() const { return *this; }

  double score = 0;
};

}  // namespace tolvane
