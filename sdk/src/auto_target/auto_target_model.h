// The colour model of the point search. For one patch at a time it tells the colours of a box from
// those around it, and from that either fits the box to the object or scores it.
#pragma once

#include <opencv2/core/mat.hpp>

#include "CompactHistogram.h"
#include "LocalWeightedHistogram.h"

namespace tolvane {

struct SearchCandidate {
  cv::Rect2d rect;  // in patch pixels from coarseSearch, until the caller maps it to the frame
  double meanInside = 0;  // of the back projection, 0 to 255
  double contrast = 0;    // to the surroundings, in their standard deviations
  double coverage = 0;    // near 1 when the surroundings lie wholly in the patch
};

// All boxes are in pixels of the current patch and may reach beyond it.
class AutoTargetModel {
 public:
  // The same patch twice. The pixels are shared, not copied.
  void setImages(const cv::Mat& hsvPatch, const cv::Mat& bgrPatch);

  void computeColorMask(const cv::Rect& box);

  // Fits the box to the object and clears the scores. Pass 0 leans more on `colourMask` than later
  // passes. False, with `out.rect` unchanged, when nothing is left of the box.
  bool coarseSearch(SearchCandidate& out, const cv::Rect& box, int pass, int iterations);

  // Writes the three scores. False, with all of them 0, when the box is too small to have any.
  bool sizeSearch(SearchCandidate& out, const cv::Rect& box);

  cv::Mat colourMask;  // CV_8U prior of the patch's size, or empty for none

 private:
  // `target` is relative to `region`.
  void learnForeground(const cv::Rect& region, const cv::Rect& target, int kernelSize);
  void backProject(const cv::Rect& region, const cv::Rect& target, int margin, double priorWeight);
  bool fitEdges(cv::Rect& target) const;

  CompactHistogramParams params;
  LocalWeightedHistogram weighted;
  cv::Mat binIndex;
  cv::Mat hsv;
  cv::Mat bgr;
  CompactHistogram fgHist;
  CompactHistogram bgHist;
  cv::Mat backProj;  // of the last region
  cv::Mat integral;  // of backProj
};

}  // namespace tolvane
