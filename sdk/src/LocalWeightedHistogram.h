// Colour histograms of a square window in which a pixel counts less the farther it lies from the
// centre, so that a target's middle outweighs the background at its edge.
#pragma once

#include <opencv2/core/mat.hpp>

#include "CompactHistogram.h"

namespace tolvane {

struct LocalWeightedHistogram : CompactHistogramParams {
  // Sets a kernel of an even side and switches normalisation to `total` off.
  void init(int numSamples, double sigma);

  // Sets an n x n Gaussian kernel, its sum and `halfSize`; sigma is in units of the half side.
  // Below 2 samples the kernel is empty, and so are its histograms.
  void setKernel(int n, double sigma);

  // The histogram of the window [centre - halfSize, centre + halfSize) of a bin-index image. What
  // lies outside the image adds nothing, and is -1 in `patch`, the optional copy of the window.
  void computeHistogram(CompactHistogram& hist, const cv::Mat& index, cv::Point centre,
                        cv::Mat* patch = nullptr) const;

  int halfSize = 0;
  cv::Mat kernel;  // CV_8U
  int kernelSum = 0;
};

}  // namespace tolvane
