// The choice between the two candidates of a point search.
#pragma once

#include <optional>

#include <opencv2/core/types.hpp>

#include "auto_target/auto_target_model.h"

namespace tolvane {

// In frame pixels. With neither a guess nor a box there is no target.
struct Verdict {
  bool confident = true;
  std::optional<cv::Size2d> sizeGuess;  // set when corners are to size the target, starting here
  std::optional<cv::Rect> box;          // the target, unless the corners give one
};

// Both candidates are in frame pixels and have been scored.
Verdict weighCandidates(const SearchCandidate& near, const SearchCandidate& wide);

}  // namespace tolvane
