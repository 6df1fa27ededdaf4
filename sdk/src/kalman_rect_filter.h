// Kalman filters that smooth and predict a target's rectangle.
#pragma once

#include <opencv2/video/tracking.hpp>

#include "tcv/base/alloc.h"

namespace tolvane {

// A constant-velocity filter over centre x, centre y, width and height, one step a frame.
class KalmanRectFilter {
 public:
  void init(double processNoise, double measurementNoise, double errorCov, bool acceleration);

  // Jumps to the rectangle, at rest. The covariances stay.
  void setState(const cv::Rect2d& rect);

  cv::Rect2d predict();

  // Needs a predict before it.
  cv::Rect2d correct(const cv::Rect2d& rect);

  // Of the corrected state; velocities are per frame.
  cv::Rect2d getRect() const;
  cv::Point2d getVelocity() const;
  cv::Size2d getSizeVelocity() const;

 private:
  cv::KalmanFilter kf_;
};

// Filters only the centre, and averages the size over the last ten frames.
class CentreSmoother {
 public:
  CentreSmoother(double processNoise, double measurementNoise, double errorCov);

  const cv::Rect2d& smooth(const cv::Rect2d& rect);

  // Mixes `rect` into the stored rectangle: not at all up to a factor of 1.05, wholly from 1.26.
  void blend(const cv::Rect2d& rect, double factor);

  void reset() { sideSums_.clear(); }
  const cv::Rect2d& rect() const { return rect_; }

 private:
  cv::KalmanFilter kf_;
  cv::Rect2d rect_;
  tcv::Vector<double> sideSums_;  // width + height, the newest first
};

}  // namespace tolvane
