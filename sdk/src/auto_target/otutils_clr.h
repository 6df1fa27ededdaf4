// Maps of a small BGR patch that lead the point search towards an object: a colour prior over
// superpixels, and the fine detail that an edge-preserving filter takes away.
#pragma once

#include <opencv2/core/mat.hpp>

namespace tolvane {

// The colour prior (CV_8U): how much each pixel's superpixel resembles the box, stretched so that
// the best has 255. Empty when no part of the box lies in the image.
cv::Mat analyzeTargetColors(const cv::Mat& image, const cv::Rect& box);

// 1 x 24 CV_32S: eight bins each of blue, green and red, in thousandths of all three together. The
// box lies inside the image.
cv::Mat regionColorHist(const cv::Mat& image, const cv::Rect& box);

// Flattens texture and keeps edges: each value becomes the mean of the one among eight windows
// beside it that changes it least. Outside the image lies black. The radius is at least 1.
cv::Mat smoothBySideFilter(const cv::Mat& img, int radius, int iterations);

// CV_8U: three times each pixel's largest channel difference, at most 255.
cv::Mat compareDiff(const cv::Mat& img, const cv::Mat& smooth);

}  // namespace tolvane
