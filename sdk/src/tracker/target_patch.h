// The padded region around a target, resampled to a filter's template size, and the mapping
// between that template and the frame it was cut from.
#pragma once

#include <opencv2/core.hpp>

#include "tcv/base/utility.h"
#include "tcv/fourcc/fourcc.h"

namespace tolvane {

struct TargetPatch {
  cv::RNG rng{tcv::kInitialRngState};  // fills what lies outside the frame
  cv::Mat patch;                       // colourPatch itself, or its gray version
  cv::Mat colourPatch;                 // BGR
  cv::Mat features;                    // the feature planes of the two
  cv::Mat colourFeatures;
  double scaleX = 1;  // template pixels per frame pixel
  double scaleY = 1;
  cv::Rect2d rect;  // the target and the region that was cut, in the frame
  cv::Rect2d padded;
};

// Cuts a region of (1 + padding) times the size of `r`. Outside the frame it is random or zero.
// False, with nothing changed, if too little of it lies in the frame.
bool extractPatch(TargetPatch& p, const tcv::FourccBuffer& frame, const cv::Rect2d& r,
                  double padding, int W, int H, bool keepColour, bool randomFill);

// The target, moved by an offset in template pixels.
cv::Rect2d locatePeak(const TargetPatch& p, cv::Point2d offset);

// psrAtRect and windowMaxAround for a rectangle of the frame.
double psrOfRect(const TargetPatch& p, const cv::Mat& resp, const cv::Mat& integral,
                 const cv::Rect2d& r, double* peak);
double windowMaxAtRect(const TargetPatch& p, const cv::Mat& resp, const cv::Rect2d& r);

}  // namespace tolvane
