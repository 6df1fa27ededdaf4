// The lowest layer of the histogram tracker: samples a region into HSV bin indices and scores
// rectangles in it against a centre-weighted colour model of the target.
#pragma once

#include <opencv2/core/mat.hpp>

#include "CompactHistogram.h"
#include "LocalWeightedHistogram.h"
#include "search_region_scaler.h"
#include "tcv/base/alloc.h"

namespace tolvane {

// Rectangles are in the coordinates of the frame (or thumb) last prepared, points in samples. Only
// a rectangle's centre matters to a histogram: `prepare` has fixed the size.
class HistogramModel {
 public:
  HistogramModel();

  void init(int modelSize, double sigma);

  // Samples `rect` so that a target of that size fills the kernel. After a failure no point lies in
  // the sample, so histograms fail and similarities are 0.
  bool prepare(const tcv::FourccBuffer& frame, const cv::Rect2d& rect, cv::Size2d target);

  cv::Point centreInSample(const cv::Rect2d& rect) const;

  // False, with `hist` untouched, outside the sample.
  bool histogramAt(const cv::Rect2d& rect, CompactHistogram& hist) const;
  bool histogramAtPoint(cv::Point point, CompactHistogram& hist) const;

  // The likeness to the model, 0 to 1; 0 outside the sample or without a model. Unless the cache
  // answers, the histogram there is left in `candidate`.
  double similarity(const cv::Rect2d& rect);
  double similarityAtPoint(cv::Point point);
  double similarityOnFrame(const tcv::FourccBuffer& frame, const cv::Rect2d& rect);

  // The likeness of `candidate` to another model.
  double compareModel(const CompactHistogram& hist) const;
  static double compareHistograms(const CompactHistogram& a, const CompactHistogram& b) {
    return compare(a, b);
  }

  // These leave the model as it was when they return false.
  bool buildModel(const tcv::FourccBuffer& frame, const cv::Rect2d& rect);
  // Moves the model toward the colours at `rect` by 2^-shift.
  bool learn(const tcv::FourccBuffer& frame, const cv::Rect2d& rect, int shift);
  void blendIntoModel(const CompactHistogram& hist, int shift) { blend(hist, model, shift); }

  LocalWeightedHistogram modelKernel;
  CompactHistogram candidate;
  bool cacheEnabled = false;  // remember similarities until the next `prepare`
  SearchRegionScaler scaler{SearchRegionScaler::kHsv | SearchRegionScaler::kPerAxis};
  cv::Mat sample;  // HSV
  cv::Mat bgrSample;
  cv::Mat binIndex;
  CompactHistogram model;  // learns in place; an owner may point it at a histogram of its own

 protected:
  static constexpr double kDefaultSigma = 0.65;

  bool inSample(cv::Point point) const;
  // Like similarityAtPoint, but never through the cache.
  double measureAt(cv::Point point);

 private:
  struct CachedSimilarity {
    cv::Point point;
    double score;
  };
  tcv::Vector<CachedSimilarity> similarityCache;
};

}  // namespace tolvane
