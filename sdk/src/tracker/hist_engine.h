// The simplest engine: the point tracker proposes a position and mean shift on the colour histogram
// settles it.
#pragma once

#include "baseengine.h"
#include "retriever.h"

namespace tolvane {

class HistEngine final : public BaseEngine {
 public:
  HistEngine();

 private:
  bool train(ThumbBuffer& thumb, cv::Rect2d& rect) override;
  bool trackStep(ThumbBuffer& thumb, cv::Rect2d& rect) override;

  bool followTarget(const ThumbBuffer& thumb, cv::Rect2d& rect);
  bool findTargetAgain(const ThumbBuffer& thumb, cv::Rect2d& rect);
  cv::Rect2d pickByColour(const ThumbBuffer& thumb, const cv::Rect2d& last,
                          const cv::Rect2d& flowRect);
  bool meanShift(const ThumbBuffer& thumb, ScoredRect& rect, double scaleHint);

  Retriever retriever_;
};

}  // namespace tolvane
