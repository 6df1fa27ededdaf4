// Chooses the points of a gray patch that optical flow can follow best: the strongest corners of a
// coarse grid.
#pragma once

#include <opencv2/core/mat.hpp>

#include "median_flow.h"

namespace tolvane {

// At most `maxPoints` points in the target, out of a grid of at most `gridSize` points a side.
// Those near its centre are preferred.
void samplePoints(const cv::Mat& patch, const cv::Rect2d& target, int gridSize, int maxPoints,
                  PointList& points);

// At most `maxPoints` points of the scene around the target.
void sampleBackgroundPoints(const cv::Mat& patch, const cv::Rect2d& target, int maxPoints,
                            PointList& points);

}  // namespace tolvane
