// What the stages of the selection have in common: placing, mapping, masking and measuring boxes.
#pragma once

#include <opencv2/core/mat.hpp>

#include "search_region_scaler.h"

namespace tolvane {

// The rectangle with its aspect ratio cut to at most 1.5, moved half-way to a point that lies a
// little outside its inner part, and onto one that lies far away. It is not clipped.
cv::Rect2d rectAroundPoint(const cv::Rect& r, cv::Point2d point);

// A frame rectangle in the scaler's patch, each edge rounded by itself. It is not clipped.
cv::Rect toPatchEdges(const SearchRegionScaler& scaler, const cv::Rect2d& rect);

// Half-way between two rectangles, each edge rounded by itself.
cv::Rect averageBox(const cv::Rect2d& a, const cv::Rect2d& b);

// A box with a side below `least` grows about its centre, as far as the image lets it.
cv::Rect growToAtLeast(const cv::Rect& box, cv::Size least, cv::Size imageSize);

// A CV_8U mask that is `inside` on the part of the box in the image and `outside` elsewhere.
cv::Mat boxMask(cv::Size imageSize, const cv::Rect& box, uchar inside, uchar outside);

// The means of a box's left and right half; the last column of an odd width belongs to neither.
struct HalfMeans {
  // The box lies inside the image of which `integral` is the CV_32S integral.
  HalfMeans(const cv::Mat& integral, const cv::Rect& box);

  // The box probably holds the object in one half and background in the other.
  bool lopsided() const { return difference > 30; }

  double stronger;
  double average;
  double difference;
};

}  // namespace tolvane
