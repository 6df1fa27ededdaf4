// The boxes that the detection heads write into their blobs.
#pragma once

#include <algorithm>

namespace face_engine {

struct Corners {
  float left;
  float top;
  float right;
  float bottom;
};

// A row of the detection output's blob, whose first dimension counts them after a run.
struct DetectionRow {
  float label;  // the class; 0 is the background
  float score;
  Corners box;  // fractions of the network's input
};

// `inclusive` is 1 when the right and bottom corners name a box's last pixel, else 0.
inline float intersectionOverUnion(const Corners& a, const Corners& b, float inclusive) {
  const auto area = [inclusive](const Corners& box) {
    return (box.right - box.left + inclusive) * (box.bottom - box.top + inclusive);
  };
  const float width = std::min(a.right, b.right) - std::max(a.left, b.left) + inclusive;
  const float height = std::min(a.bottom, b.bottom) - std::max(a.top, b.top) + inclusive;
  const float shared = std::max(width, 0.0f) * std::max(height, 0.0f);
  return shared / (area(a) + area(b) - shared);
}

}  // namespace face_engine
