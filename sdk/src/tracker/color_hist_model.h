// A coarse colour model of a target and its context, which gives each pixel's probability of being
// the target and scores rectangles by their colour names. Images are 8-bit BGR.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include <opencv2/core.hpp>

#include "tracker/colorfeat.h"

namespace tolvane {

// Five levels of each of blue (slowest), green and red. The bins sum to 1.
constexpr int kColorHistBins = 125;
using ColorHist = cv::Vec<float, kColorHistBins>;
using ColorNameProfile = cv::Vec<float, kColorNameCount>;

// Of the pixels where the 8-bit mask is not zero, or of all if it is empty.
ColorHist im2hist(const cv::Mat& imBGR, const cv::Mat& mask = cv::Mat());

// Of the box with a third of its size around it; none if under 4 x 4 of that is in the image.
std::optional<ColorHist> surroundHist(const cv::Mat& imBGR, const cv::Rect& box);

// The positive colour-name values of the histogram's colours, of unit length or of unit sum.
ColorNameProfile hist2cn(const ColorHist& hist, bool l2);

// Moves half of the histogram's mass to the colours whose names resemble its own.
void smoothHistByCN(ColorHist& hist);

// A rectangle that is empty or leaves the image makes train and update fail and scores 0.
class ColorHistModel {
 public:
  // `mask` selects the context, as for im2hist.
  bool train(const cv::Mat& imBGR, const cv::Rect2d& rect, const cv::Mat& mask);
  bool update(const cv::Mat& imBGR, const cv::Rect2d& rect, const cv::Mat& mask);

  // From 0 to 1: how like the colours in and around `rect` are to those learnt.
  double score(const cv::Mat& imBGR, const cv::Rect2d& rect) const;

  // The 8-bit probability map from the last im2prop.
  const cv::Mat& prob() const { return prob_; }

 private:
  friend bool im2prop(ColorHistModel& m, const cv::Mat& imBGR);

  void buildProbTable();

  cv::Mat prob_;
  bool trained_ = false;
  ColorHist targetHist_;
  ColorHist contextHist_;
  std::optional<ColorHist> surroundHist_;
  std::array<uint8_t, kColorHistBins> probTable_{};  // follows from the first two histograms
};

// False for an empty image or an untrained model.
bool im2prop(ColorHistModel& m, const cv::Mat& imBGR);

}  // namespace tolvane
