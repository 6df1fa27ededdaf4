/*
 * Marks corners by thresholding a Harris response and keeping only its local maxima, so that a
 * blob of high response counts once.
 */
#include "auto_target/corners.h"

#include <algorithm>

#include <opencv2/core.hpp>

#include "tcv/core/rounding.h"
#include "tcv/imgproc/corner.h"

namespace tolvane {
namespace {

constexpr double kHarrisK = 0.04;
constexpr int kMinCornerThreshold = 800000;
constexpr int kMaxCornerThreshold = 8000000;

}  // namespace

cv::Mat markCorners(const cv::Mat& gray, double shareOfStrongest) {
  cv::Mat response;
  tcv::cornerHarrisInt(gray, response, cv::Mat(), 4, kHarrisK, cv::BORDER_REFLECT_101);
  double strongest = 0;
  cv::minMaxLoc(response, nullptr, &strongest);
  // The lower limit keeps a nearly flat patch from turning its own weak maximum into corners; the
  // upper one keeps a single very strong corner from hiding the rest. A share of 0.1 of 5000000
  // gives 500000, which is raised to 800000.
  const int threshold = std::clamp(tcv::roundToInt(shareOfStrongest * strongest),
                                   kMinCornerThreshold, kMaxCornerThreshold);

  cv::Mat corners(gray.size(), CV_8U, cv::Scalar(0));
  // The outermost pixels lack a neighbour to compare with and stay 0.
  for (int y = 1; y < response.rows - 1; ++y) {
    const int* above = response.ptr<int>(y - 1);
    const int* row = response.ptr<int>(y);
    const int* below = response.ptr<int>(y + 1);
    uchar* marks = corners.ptr(y);
    for (int x = 1; x < response.cols - 1; ++x) {
      // Of two equal neighbours the first is the corner.
      const int r = row[x];
      marks[x] =
          r > threshold && r > row[x - 1] && r >= row[x + 1] && r > above[x] && r >= below[x];
    }
  }
  return corners;
}

}  // namespace tolvane
