// An engine whose steps do as a test says, to try the frame around them.
#pragma once

#include <optional>
#include <vector>

#include "baseengine.h"

namespace tolvane::test {

class ScriptedEngine : public BaseEngine {
 public:
  std::optional<cv::Rect2d> next;  // what the steps find, in frame pixels; unset: nothing
  double score = 0;
  double colourScore = 1;
  double belowScore = 1;

  cv::Rect2d expected;  // what the last step was given, in frame pixels
  cv::Size thumbSize;
  int stepNumber = 0;  // of the last step, among those of all engines
  std::vector<cv::Rect2d> taught;

  using BaseEngine::currentRect;
  using BaseEngine::currentThumb;
  using BaseEngine::flowBox;
  using BaseEngine::limitTargetSize;

  bool update(const tcv::FourccBuffer& frame, const cv::Rect2d& rect, double rate) override {
    taught.push_back(rect);
    return BaseEngine::update(frame, rect, rate);
  }
  bool scoreResult(const cv::Rect2d& /*rect*/, ResultScore& result) override {
    result.score = score;
    return true;
  }
  double scoreRegion(const tcv::FourccBuffer& /*frame*/, const cv::Rect2d& /*rect*/,
                     bool second) override {
    return second ? belowScore : colourScore;
  }

 private:
  bool train(ThumbBuffer& /*thumb*/, cv::Rect2d& /*rect*/) override { return true; }
  bool trackStep(ThumbBuffer& thumb, cv::Rect2d& rect) override {
    static int steps = 0;
    stepNumber = ++steps;
    expected = thumb.toFrame(rect);
    thumbSize = thumb.image.size();
    if (next) rect = thumb.toThumb(*next);
    return next.has_value();
  }
};

}  // namespace tolvane::test
