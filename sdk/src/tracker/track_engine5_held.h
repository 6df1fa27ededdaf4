// The record that the stages of the combined engine's held step fill in and pass on.
#pragma once

#include "tracker/step_geometry.h"
#include "tracker/track_engine5.h"

namespace tolvane {

// The evidence of one frame and what has been made of it so far. In thumb pixels.
struct HeldStep : MotionEvidence {
  HeldStep(const MotionEvidence& motion, const ThumbBuffer& thumbBuffer)
      : MotionEvidence(motion), thumb(thumbBuffer) {}

  bool isOutInside() const { return insideThumb(out, thumb); }

  // The filter and the segmentation both vouch for the position.
  bool isConfirmed() const { return csfValid && segConfirm; }

  const ThumbBuffer& thumb;

  // The first position.
  bool flowLoose = false;  // the point tracker's weakest test holds
  bool flowTaken = false;  // the position is the point tracker's, or close to it
  bool searched = false;   // the colours around the target were searched instead
  double flowSimilarity = 0;
  double relMotion = 0;
  bool prepared = false;  // the histogram tracker has sampled the region around it

  // The correlation filter.
  cv::Rect2d csfRect;
  bool csfValid = false;
  double psr = 0;
  double peak = 0;
  double csfSimilarity = 0;

  // The segmentation. Unless it was evaluated, `coverage` and `meanProb` are the model's last.
  bool segEval = false;
  bool segConfirm = false;
  double coverage = 0;
  double coverageRatio = 0;  // to the coverage at training
  double meanProb = 0;
  double contrast = 0;
  MergedDetection merged;
  cv::Rect2d maskRect;  // centred on the target's colours

  // The result.
  cv::Rect2d out;
  double similarity = 0;
  bool accepted = false;
  bool learnAll = false;  // a rule has vouched for `out`: every model learns it
};

}  // namespace tolvane
