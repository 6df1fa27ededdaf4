// Searches an 8-bit probability image, given as its CV_32S integral, for the windows of a target's
// size that have the highest mean.
#pragma once

#include <opencv2/core/mat.hpp>

#include "scored_rect.h"
#include "tcv/base/alloc.h"

namespace tolvane {

struct CandidateParams {
  int maxCount;
  int stepDivisor;      // the grid's step is the window's size over this,
  int minSteps;         // but at least the image's size over this
  double minMean;       // 0 to 255
  double relThreshold;  // a candidate scores more than this share of the best score
};

// Both samplers give at least one window, the best first, none close to a better one, each with its
// mean as the score. When they find none they return false and leave `out` alone.

// Windows anywhere in the image.
bool gridCandidates(tcv::Vector<ScoredRect>& out, const cv::Mat& integral, cv::Size2d size,
                    const CandidateParams& params);

// Windows of rect's size, the nearer to it the better. `rect` itself takes the place of the first
// one that has a lower mean.
bool sampleCandidates(tcv::Vector<ScoredRect>& out, const cv::Mat& integral, const cv::Rect2d& rect,
                      const CandidateParams& params);

}  // namespace tolvane
