// Finds the object under a point. Colour searches in a near and in a wide patch give two
// candidates; their contrast decides between them, and corners size the target if neither
// convinces.
#pragma once

#include <opencv2/core/types.hpp>

#include "tcv/fourcc/fourcc.h"

namespace tolvane {

struct AutoTargetParams {
  int minSize = 0;        // of a target, in frame pixels
  bool confident = true;  // the search clears it when it had to choose among weak candidates
};

// The point is the centre of `rect`, which on true becomes the target in frame pixels, unclipped,
// and on false is unchanged. `allowGuess` accepts a size for which no corners speak.
bool searchTargetAtPoint(AutoTargetParams& params, const tcv::FourccBuffer& frame, cv::Rect2d& rect,
                         bool allowGuess);

}  // namespace tolvane
