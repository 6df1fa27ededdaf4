// The correlation tracker on gray and the two colour-name channels that best set the target apart,
// whose response can be merged with a segmentation map.
#pragma once

#include <array>
#include <cstdint>

#include "tcv/base/alloc.h"
#include "tracker/colorfeat.h"
#include "tracker/corr_tracker.h"

namespace tolvane {

class CsfTracker final : public CorrTracker {
 public:
  explicit CsfTracker(const char* name) : CorrTracker(name) {}

  // Chooses the colour-name channels anew.
  bool init(const tcv::FourccBuffer& frame, const cv::Rect2d& rect, double a) override;

  bool extractFeatures(const tcv::FourccBuffer& frame, const cv::Rect2d& rect, bool randomFill,
                       bool chooseChannels);
  bool extractFeatures(const tcv::FourccBuffer& frame, const cv::Rect2d& rect,
                       bool randomFill) override {
    return extractFeatures(frame, rect, randomFill, false);
  }

  // Blends an 8-bit map into a copy of the last response. The map starts at `origin` in the frame
  // and has `scale` pixels per frame pixel. False if it covers less than 55% of the patch.
  bool merge(const cv::Mat& segResponse, cv::Point2d origin, cv::Point2d scale);

  // Locates the target on the merged response; psr(), peak() and offset() stay as they are.
  bool detectMerged(ScoredRect& rect, double* psr);

  // Whether that colour-name channel dominates the target in the last patch.
  bool findColorInPatch(int channel) const;

  const cv::Mat& merged() const { return merged_; }

  // For looking at the maps while debugging. A one-channel map of other values is scaled by 255 to
  // 8 bits; one at least three times as high as wide shows its first three square planes as blue,
  // green and red, any other as gray in BGR. A three-channel map is shown as it is; no other count
  // can be shown.
  static cv::Mat toDisplay(const cv::Mat& m);
  // Shows the map as tile `i` of a canvas that holds two in each column, 2 pixels apart.
  static void tileForDisplay(const cv::Mat& m, cv::Mat& canvas, int i);

 private:
  cv::Rect targetBox() const;
  cv::Mat cutWithZeroBorder(const cv::Mat& map, const cv::Rect& region);

  std::array<int, kColorNameCount> cnChannels_{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};  // two are in use
  cv::Mat merged_;
  cv::Mat mergedIntegral_;
  tcv::Vector<uint8_t> borderedMap_;
  cv::Mat resizedMap_;
  cv::Mat mapResponse_;
};

}  // namespace tolvane
