// Tells the target from its surroundings by colour, and measures how well a rectangle covers it.
// Everything here is in the coordinates of the sample that the histogram tracker last prepared:
// `imBGR` is that sample and `binIdx` its bin-index image.
#pragma once

#include <cstdint>

#include <opencv2/core/mat.hpp>

#include "CompactHistogram.h"
#include "LocalWeightedHistogram.h"
#include "scored_rect.h"
#include "tcv/base/alloc.h"
#include "tracker/color_hist_model.h"

namespace tolvane {

class SegModel {
 public:
  SegModel();

  // Replaces the foreground kernel; `numSamples` is even.
  void init(int numSamples, double sigma);

  // Both fail, changing nothing, when the rectangle is empty or leaves the sample. The background
  // is all that lies outside the rectangle or, without `fullBackground`, all that the last
  // segmentation of this sample did not take for the target.
  bool train(const cv::Mat& imBGR, const cv::Mat& binIdx, const cv::Rect2d& rect);
  bool update(const cv::Mat& imBGR, const cv::Mat& binIdx, const cv::Rect2d& rect,
              bool fullBackground);

  // Makes the probability map that all the operations below read. The colour-name model has a share
  // in it as far as it makes `rect` stand out, and none when `rect` is empty.
  bool calcProbability(const cv::Mat& imBGR, const cv::Mat& binIdx, const cv::Rect2d& rect);

  // Segments around the rectangle and measures coverage() and meanProb(). Both are 0 after a
  // failure: an empty rectangle, or one whose centre is off the map.
  bool evaluate(const cv::Rect2d& rect);
  bool evaluateRegion(const cv::Mat& imBGR, const cv::Mat& binIdx, const cv::Rect2d& rect);

  void blendTrainCoverage() { trainCoverage_ = 0.95 * trainCoverage_ + 0.05 * coverage_; }

  // Windows of the rectangle's size, each scored by its mean probability.
  bool segCandidates(tcv::Vector<ScoredRect>& out, const cv::Rect2d& rect, int maxCount,
                     int stepDivisor) const;

  // 0 for a rectangle that covers no pixel of the map.
  double meanProbAt(const cv::Rect2d& rect) const;
  double contrastAt(const cv::Rect2d& rect) const;

  // The probability averaged over a target-sized box around every pixel; empty when that box is
  // empty or larger than the map. The next call overwrites it.
  cv::Mat densityMap(int w, int h);

  // Moves the rectangle onto the probability mass and returns its contrast there.
  double recentre(cv::Rect2d& rect);

  // Fits the rectangle to the probability map, keeping its aspect ratio. False, with the rectangle
  // as it was, when the contrast is not one to trust or no edge moves.
  bool adjustSize(cv::Rect2d& rect, double contrast) const;

  double coverage() const { return coverage_; }
  double trainCoverage() const { return trainCoverage_; }
  double meanProb() const { return meanProb_; }
  double threshold() const { return threshold_; }
  const cv::Mat& probability() const { return prop_; }
  const ColorHistModel& colorModel() const { return colorModel_; }

  // Learning writes into the matrices given here.
  void shareHistograms(const CompactHistogram& foreground, const CompactHistogram& background);
  const CompactHistogram& fgHist() const { return fgHist_; }
  const CompactHistogram& bgHist() const { return bgHist_; }

 private:
  bool isTrained() const { return !fgHist_.empty() && !bgHist_.empty(); }
  void maskOutside(const cv::Rect& box, cv::Size size);
  void measureHistograms(const cv::Mat& binIdx, const cv::Rect2d& rect,
                         CompactHistogram& foreground, CompactHistogram& background);
  void mixInColourNames(const cv::Mat& imBGR, const cv::Rect2d& rect);
  void segmentRect(const cv::Rect2d& rect);

  double meanOver(const cv::Rect& box) const;  // the box lies on the map
  void addBoxSums(int y, const cv::Rect& offsets, uint32_t weight);
  bool fitEdges(cv::Rect& box, double low) const;

  double coverage_ = 0;       // the share of the last measured rectangle that the mask covers
  double trainCoverage_ = 0;  // the coverage at training, then a slow running mean
  double meanProb_ = 0;       // of the masked pixels in that rectangle, 0 to 255
  cv::Point2d shift_;         // of the last recentre
  CompactHistogram fgHist_;
  CompactHistogram bgHist_;
  CompactHistogramParams bgParams_;
  LocalWeightedHistogram lwh_;
  cv::Mat prop_;   // CV_8U: the probability of belonging to the target
  cv::Mat iprop_;  // CV_32S: its integral image
  cv::Mat mask_;   // CV_8U: 255 where the last segmentation found the target
  double threshold_ = 0;
  ColorHistModel colorModel_;

  // Working room.
  cv::Mat backgroundMask_;
  CompactHistogram newFgHist_;
  CompactHistogram newBgHist_;
  cv::Mat density_;
  tcv::Vector<uint32_t> bandSums_;
  tcv::Vector<uint32_t> densityRow_;
};

}  // namespace tolvane
