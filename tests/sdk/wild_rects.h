// Geometry that no tracker may stumble over.
#pragma once

#include <cmath>
#include <vector>

#include <opencv2/core/types.hpp>

namespace tolvane::test {

// Empty, inverted, vanishing, thin, huge, far-off and undefined rectangles, and some that hang over
// the borders of an image of that size.
inline std::vector<cv::Rect2d> wildRects(cv::Size2d image) {
  return {{},
          {30, 30, -20, -20},
          {30, 30, 1e-9, 1e-9},
          {0, 30, image.width, 0.3},
          {30, 0, 0.3, image.height},
          {-1e12, -1e12, 3e12, 3e12},
          {1e12, -1e12, 20, 20},
          {0, 0, INFINITY, INFINITY},
          {NAN, NAN, NAN, NAN},
          {30, 30, NAN, 20},
          {-19.5, -19.5, 20, 20},
          {-10, 20, 30, 30},
          {image.width - 10.01, image.height - 10.01, 20, 20},
          {0, 0, image.width, image.height}};
}

}  // namespace tolvane::test
