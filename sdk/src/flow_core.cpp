/*
 * Follows points from one gray image to another and back, then judges them by how far they miss
 * their start and how well the pixels around them correlate. trackFlow builds the pyramids, runs
 * both passes and has filterPoints mark the survivors in `good`, by which keepGoodPoints cuts both
 * lists alike. The pyramids outlive the call: trackForward reuses them, and after swapPyramids the
 * next trackFlow can skip building the reference.
 */
#include "flow_core.h"

#include <algorithm>
#include <cmath>

#include <opencv2/video/tracking.hpp>

#include "tcv/core/geometry.h"

namespace tolvane {
namespace {

constexpr double kMaxMedianError = 25;
constexpr double kMinNccThreshold = 0.94;
constexpr double kMaxNccThreshold = 0.985;

// With this many points the better half is enough; with fewer, about the best ten are kept.
constexpr int kManyPoints = 15;
constexpr int kWantedPoints = 10;

struct ProductSums {
  double ab;
  double aa;
  double bb;
};

ProductSums sumProducts(const cv::Mat& a, cv::Point cornerA, const cv::Mat& b, cv::Point cornerB,
                        cv::Size size) {
  ProductSums sums{};
  for (int y = 0; y < size.height; ++y) {
    const uint8_t* rowA = a.ptr(cornerA.y + y) + cornerA.x;
    const uint8_t* rowB = b.ptr(cornerB.y + y) + cornerB.x;
    // A row is summed in integers for speed and added to the doubles afterwards. A product is at
    // most 255 * 255 = 65025, so 32 bits hold rows of up to 66051 pixels.
    uint32_t ab = 0;
    uint32_t aa = 0;
    uint32_t bb = 0;
    for (int x = 0; x < size.width; ++x) {
      ab += rowA[x] * rowB[x];
      aa += rowA[x] * rowA[x];
      bb += rowB[x] * rowB[x];
    }
    sums = {sums.ab + ab, sums.aa + aa, sums.bb + bb};
  }
  return sums;
}

// A header through which OpenCV reads or fills the list.
template <typename T>
cv::Mat asColumn(const tcv::Vector<T>& list) {
  // The header shares the list's memory, so the list must have its final size beforehand and must
  // not be resized while the header is in use.
  return {static_cast<int>(list.size()), 1, cv::traits::Type<T>::value,
          const_cast<T*>(list.data())};
}

}  // namespace

bool FlowCore::trackFlow(const cv::Mat& ref, const cv::Mat& cur, PointList& points,
                         PointList& tracked, bool rebuildReference, bool compact) {
  // Reset first, so that an early return reports no good points and an error that no limit
  // accepts.
  medianNcc = 0;
  medianFb = DBL_MAX;
  goodCount = 0;
  if (ref.empty() || ref.size() != cur.size()) return false;

  // Built before the points are counted, so that swapPyramids and trackForward find this patch's
  // pyramid even when there are too few points to track.
  buildPyramid(cur, curPyramid);
  if (rebuildReference || !isPyramidOfSize(refPyramid, ref.size())) buildPyramid(ref, refPyramid);
  if (points.size() <= 4) return false;

  runPass(refPyramid, curPyramid, points, tracked, forwardStatus, cv::OPTFLOW_USE_INITIAL_FLOW);
  // Starts from the tracked positions without a hint of the origin, so that coming back to it is
  // real evidence.
  runPass(curPyramid, refPyramid, tracked, backPoints, backwardStatus, 0);
  filterPoints(points, tracked);
  if (compact) {
    keepGoodPoints(points);
    keepGoodPoints(tracked);
  }
  return goodCount >= minGoodPoints && medianFb <= kMaxMedianError;
}

bool FlowCore::trackForward(PointList& points, PointList& tracked) {
  if (points.empty() || curPyramid.empty() || !isPyramidOfSize(refPyramid, curPyramid[0].size())) {
    return false;
  }
  // The pass writes its status straight into `good`. medianNcc and medianFb stay those of the last
  // trackFlow.
  runPass(refPyramid, curPyramid, points, tracked, good, 0);
  keepGoodPoints(points);
  keepGoodPoints(tracked);
  goodCount = static_cast<int>(points.size());
  return goodCount >= minGoodPoints;
}

bool FlowCore::isPyramidOfSize(const Pyramid& pyramid, cv::Size size) {
  return !pyramid.empty() && pyramid[0].size() == size;
}

void FlowCore::buildPyramid(const cv::Mat& image, Pyramid& pyramid) const {
  if (!isPyramidOfSize(pyramid, image.size())) pyramid.clear();
  // With tryReuseInputImage a patch that is a view may become level 0 without a copy, so its
  // pixels must not change while the pyramid is in use.
  cv::buildOpticalFlowPyramid(image, pyramid, winSize, maxLevel, /*withDerivatives=*/true,
                              cv::BORDER_REFLECT_101, cv::BORDER_REPLICATE,
                              /*tryReuseInputImage=*/true);
}

void FlowCore::runPass(const Pyramid& from, const Pyramid& to, const PointList& points,
                       PointList& found, Flags& status, int flags) const {
  // For the forward pass `found` already holds one guess for each point, and a resize to the same
  // length keeps them.
  found.resize(points.size());
  status.resize(points.size());
  cv::calcOpticalFlowPyrLK(from, to, asColumn(points), asColumn(found), asColumn(status),
                           cv::noArray(), winSize, maxLevel, criteria,
                           flags | cv::OPTFLOW_LK_GET_MIN_EIGENVALS, minEigThreshold);
}

void FlowCore::filterPoints(const PointList& points, const PointList& tracked) {
  good.resize(points.size());
  int passedCount = 0;
  for (size_t i = 0; i < good.size(); ++i) {
    good[i] = forwardStatus[i] && backwardStatus[i];
    passedCount += good[i];
  }
  // `good` is all zero here, so compacting empties both lists. The return also keeps measureErrors
  // from reading the median of an empty list.
  if (passedCount == 0) return;

  const double maxError = measureErrors(points);
  const double minNcc = useNcc ? measureCorrelations(points, tracked, passedCount) : 0;
  for (size_t i = 0; i < good.size(); ++i) {
    good[i] = good[i] && fbErrors[i] < maxError && (!useNcc || nccScores[i] >= minNcc);
    goodCount += good[i];
  }
}

// Returns the error that a good point stays below.
double FlowCore::measureErrors(const PointList& points) {
  fbErrors.assign(points.size(), FLT_MAX);
  sorted_.clear();
  for (size_t i = 0; i < points.size(); ++i) {
    if (!good[i]) continue;
    fbErrors[i] = cv::norm(points[i] - backPoints[i]);
    sorted_.push_back(fbErrors[i]);
  }
  std::sort(sorted_.begin(), sorted_.end());

  const int count = static_cast<int>(sorted_.size());
  medianFb = sorted_[count / 2];
  // The limit is exclusive, so the median drops about half of the points; but errors below 1 pass,
  // even if the median is smaller.
  if (count >= kManyPoints) return std::clamp(medianFb, 1.0, 20.0);
  // Entry 10 is the eleventh smallest error, which leaves ten below it; with fewer points the
  // largest is taken. The median caps this: with 8 points, a median of 2 and a largest error of 9,
  // the limit is 3.
  return std::clamp(sorted_[std::min(count - 1, kWantedPoints)], 1.0,
                    std::clamp(medianFb, 3.0, 20.0));
}

// Returns the correlation that a good point reaches.
double FlowCore::measureCorrelations(const PointList& points, const PointList& tracked,
                                     int passedCount) {
  nccScores.assign(points.size(), 0);
  sorted_.clear();
  for (size_t i = 0; i < points.size(); ++i) {
    if (!good[i]) continue;
    // Entry 0 of a pyramid is the full-size image, in which the points' coordinates are given.
    nccScores[i] = patchNcc(refPyramid[0], points[i], curPyramid[0], tracked[i], nccPatchSize);
    if (nccScores[i] > 0) sorted_.push_back(nccScores[i]);
  }
  // No score is positive, so this threshold rejects all the points and medianNcc stays 0.
  if (sorted_.empty()) return kMinNccThreshold;
  std::sort(sorted_.begin(), sorted_.end());

  const int count = static_cast<int>(sorted_.size());
  medianNcc = sorted_[count / 2];
  if (passedCount >= kManyPoints) return std::clamp(medianNcc, kMinNccThreshold, kMaxNccThreshold);
  // Of 13 points with positive scores entry 3 is taken, which the best ten reach. With ten or
  // fewer it is the lowest score.
  const double lastWanted = sorted_[std::clamp(passedCount - kWantedPoints, 0, count - 1)];
  if (lastWanted < kMinNccThreshold) return kMinNccThreshold;
  return std::min({lastWanted, medianNcc, kMaxNccThreshold});
}

void FlowCore::keepGoodPoints(PointList& list) const {
  size_t kept = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    // Compacts in place and keeps the order, so the two lists still correspond index by index.
    if (good[i]) list[kept++] = list[i];
  }
  list.resize(kept);
}

double patchNcc(const cv::Mat& a, cv::Point2f p, const cv::Mat& b, cv::Point2f q, int side) {
  // A side of 4 around a point rounded to 10 covers pixels 8 to 11.
  const auto windowAt = [side, half = side / 2](cv::Point2f point) {
    const cv::Point2d centre = tcv::roundPoint(point);
    return cv::Rect2d(centre.x - half, centre.y - half, side, side);
  };
  const cv::Rect2d windowA = windowAt(p);
  const cv::Rect2d windowB = windowAt(q);
  if (!tcv::inSize(windowA, a.size()) || !tcv::inSize(windowB, b.size())) return 0;

  const ProductSums sums =
      sumProducts(a, tcv::roundPoint(windowA.tl()), b, tcv::roundPoint(windowB.tl()), {side, side});
  // An all-black square has no sum to divide by and scores 0.
  return sums.aa > 0 && sums.bb > 0 ? sums.ab / (std::sqrt(sums.aa) * std::sqrt(sums.bb)) : 0;
}

double regionNcc(const cv::Mat& a, cv::Point cornerA, const cv::Mat& b, cv::Point cornerB,
                 cv::Size size) {
  const ProductSums sums = sumProducts(a, cornerA, b, cornerB, size);
  // The small terms make two all-black regions score 1, unlike in patchNcc.
  return (sums.ab + 1e-4) / (std::sqrt(sums.aa * sums.bb) + 1e-4);
}

}  // namespace tolvane
