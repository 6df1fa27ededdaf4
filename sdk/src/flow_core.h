// Pyramidal Lucas-Kanade flow between two gray patches, which keeps only the points that find their
// way back and still look the same.
#pragma once

#include <cfloat>
#include <cstdint>
#include <vector>

#include <opencv2/core/mat.hpp>

#include "median_flow.h"
#include "tcv/base/alloc.h"

namespace tolvane {

struct FlowCoreParams {
  cv::Size winSize{4, 4};
  int maxLevel = 3;
  int minGoodPoints = 3;
  cv::TermCriteria criteria{cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 3, 0.05};
  float minEigThreshold = 1e-4f;
  bool useNcc = true;
  int nccPatchSize = 4;
};

class FlowCore : public FlowCoreParams {
 public:
  // `tracked` comes in as a guess of where `points` of `ref` lie in `cur`. With `compact` both
  // lists are cut down to the good points. True when enough are good and their error is tolerable.
  bool trackFlow(const cv::Mat& ref, const cv::Mat& cur, PointList& points, PointList& tracked,
                 bool rebuildReference, bool compact);

  // One unchecked pass between the patches of the last trackFlow; keeps the points that it finds.
  bool trackForward(PointList& points, PointList& tracked);

  // The current patch's pyramid becomes the reference's.
  void swapPyramids() { refPyramid.swap(curPyramid); }

  // Of the last step.
  int goodCount = 0;
  double medianNcc = 0;
  double medianFb = DBL_MAX;  // the distance, in samples, by which a point misses its way back

 private:
  using Pyramid = std::vector<cv::Mat>;  // OpenCV accepts no other container
  using Flags = tcv::Vector<uint8_t>;

  static bool isPyramidOfSize(const Pyramid& pyramid, cv::Size size);
  void buildPyramid(const cv::Mat& image, Pyramid& pyramid) const;
  void runPass(const Pyramid& from, const Pyramid& to, const PointList& points, PointList& found,
               Flags& status, int flags) const;
  void filterPoints(const PointList& points, const PointList& tracked);
  double measureErrors(const PointList& points);
  double measureCorrelations(const PointList& points, const PointList& tracked, int passedCount);
  void keepGoodPoints(PointList& list) const;

  Pyramid refPyramid;
  Pyramid curPyramid;
  PointList backPoints;
  Flags forwardStatus;
  Flags backwardStatus;
  Flags good;
  tcv::Vector<double> nccScores;
  tcv::Vector<double> fbErrors;
  tcv::Vector<double> sorted_;
};

// Correlations of raw pixel values, with no mean taken off.

// Of the squares of that side around two points; 0 unless both lie in their images.
double patchNcc(const cv::Mat& a, cv::Point2f p, const cv::Mat& b, cv::Point2f q, int side);

// Of two regions of that size, which lie in their images.
double regionNcc(const cv::Mat& a, cv::Point cornerA, const cv::Mat& b, cv::Point cornerB,
                 cv::Size size);

}  // namespace tolvane
