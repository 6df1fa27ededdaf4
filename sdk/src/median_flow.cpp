/*
 * Reduces matched points to one shift and one scale through medians, so that a few badly tracked
 * points do not drag the result along. The shift takes the median move on each axis separately,
 * and the scale takes the median ratio of the distances between pairs of points.
 */
#include "median_flow.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace tolvane {
namespace {

// Of an even number of values, the upper of the middle two. Reorders them.
float median(float* values, size_t count) {
  // Needs at least one value. medianFlow returns before the moves of an empty list, and
  // medianScale has at least 21 pairs by then.
  std::nth_element(values, values + count / 2, values + count);
  return values[count / 2];
}

float distance(cv::Point2f a, cv::Point2f b) { return std::sqrt((a - b).dot(a - b)); }

double medianMove(const PointList& previous, const PointList& current, float cv::Point2f::*axis) {
  const size_t count = previous.size();
  tcv::ScratchBuffer<float> moves(count);
  for (size_t i = 0; i < count; ++i) moves[i] = current[i].*axis - previous[i].*axis;

  const double move = median(moves.data(), count);
  // Two points that disagree have no majority: believe the one that moved less.
  if (count == 2 && std::abs(move - (moves[0] + moves[1]) / 2) > 5) {
    // Moves of 2 and 20 have the upper median 20, which is 9 from their mean of 11, so 2 is
    // returned.
    return std::abs(moves[0]) < std::abs(moves[1]) ? moves[0] : moves[1];
  }
  return move;
}

double medianScale(const PointList& previous, const PointList& current) {
  const size_t count = previous.size();
  if (count < 7) return 1;

  tcv::ScratchBuffer<float> ratios(count * (count - 1) / 2);
  size_t pairs = 0;
  for (size_t i = 0; i < count; ++i) {
    for (size_t j = i + 1; j < count; ++j) {
      const float before = distance(previous[i], previous[j]);
      // Points that coincided have no ratio. The 0 avoids a division by zero but still counts in
      // the median.
      ratios[pairs++] = before >= FLT_EPSILON ? distance(current[i], current[j]) / before : 0;
    }
  }
  const double ratio = median(ratios.data(), pairs);
  // A ratio out of range is dropped, not clamped: 1.3 gives 1, not 1.25.
  return ratio >= 0.75 && ratio <= 1.25 ? ratio : 1;
}

}  // namespace

void medianFlow(const PointList& previous, const PointList& current, cv::Point2d& shift,
                double* scale) {
  if (scale) *scale = medianScale(previous, current);
  shift = {};
  if (previous.empty()) return;
  shift.x = medianMove(previous, current, &cv::Point2f::x);
  shift.y = medianMove(previous, current, &cv::Point2f::y);
}

}  // namespace tolvane
