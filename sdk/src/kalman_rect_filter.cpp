/*
 * Smooths rectangles with OpenCV Kalman filters over the centre and, in one of the two classes,
 * the size as well. Both use the same set-up, which puts the measured values first in the state
 * and their rates behind them, so rectangles and velocities are read by offset. KalmanRectFilter
 * leaves the order of predict and correct to its caller. CentreSmoother runs both itself and takes
 * the size from a weighted history, which also tells it whether it has started.
 */
#include "kalman_rect_filter.h"

#include <algorithm>

#include "tcv/core/geometry.h"

namespace tolvane {
namespace {

constexpr int kRectValues = 4;

// The state is the `n` measured values, then their velocities, then perhaps their accelerations.
void initFilter(cv::KalmanFilter& kf, int n, double processNoise, double measurementNoise,
                double errorCov, bool acceleration) {
  const int stateSize = (acceleration ? 3 : 2) * n;
  // The state is read and written through double pointers, so the filter must not keep OpenCV's
  // default of CV_32F.
  kf.init(stateSize, n, 0, CV_64F);
  // init leaves an identity matrix, and these ones add to each value its rate. With n = 4, entry
  // (0, 4) adds the x velocity to centre x at each predict.
  for (int i = n; i < stateSize; ++i) kf.transitionMatrix.at<double>(i - n, i) = 1;
  cv::setIdentity(kf.measurementMatrix);
  cv::setIdentity(kf.processNoiseCov, processNoise);
  cv::setIdentity(kf.measurementNoiseCov, measurementNoise);
  cv::setIdentity(kf.errorCovPost, errorCov);
}

template <int n>
void jumpTo(cv::KalmanFilter& kf, const cv::Vec<double, n>& measurement) {
  // Clears the old velocities too, which would otherwise carry the new position away at the next
  // predict.
  kf.statePost = 0;
  std::copy_n(measurement.val, n, kf.statePost.ptr<double>());
}

cv::Vec4d measure(const cv::Rect2d& rect) {
  const cv::Point2d centre = tcv::centreOf(rect);
  return {centre.x, centre.y, rect.width, rect.height};
}

cv::Rect2d rectOf(const cv::Mat& state) {
  const auto* values = state.ptr<double>();
  return tcv::rectAround<double>({values[0], values[1]}, {values[2], values[3]});
}

}  // namespace

void KalmanRectFilter::init(double processNoise, double measurementNoise, double errorCov,
                            bool acceleration) {
  initFilter(kf_, kRectValues, processNoise, measurementNoise, errorCov, acceleration);
}

void KalmanRectFilter::setState(const cv::Rect2d& rect) { jumpTo(kf_, measure(rect)); }

// OpenCV also copies the prediction into statePost, so getRect returns it until a correct follows.
cv::Rect2d KalmanRectFilter::predict() { return rectOf(kf_.predict()); }

cv::Rect2d KalmanRectFilter::correct(const cv::Rect2d& rect) {
  // The Mat only borrows the temporary vector, which lives until the whole expression is done.
  return rectOf(kf_.correct(cv::Mat(measure(rect), false)));
}

cv::Rect2d KalmanRectFilter::getRect() const { return rectOf(kf_.statePost); }

cv::Point2d KalmanRectFilter::getVelocity() const {
  const double* velocity = kf_.statePost.ptr<double>() + kRectValues;
  return {velocity[0], velocity[1]};
}

cv::Size2d KalmanRectFilter::getSizeVelocity() const {
  const double* velocity = kf_.statePost.ptr<double>() + kRectValues;
  return {velocity[2], velocity[3]};
}

CentreSmoother::CentreSmoother(double processNoise, double measurementNoise, double errorCov) {
  initFilter(kf_, 2, processNoise, measurementNoise, errorCov, false);
}

const cv::Rect2d& CentreSmoother::smooth(const cv::Rect2d& rect) {
  const cv::Vec2d centre = tcv::centreOf(rect);
  if (sideSums_.empty()) {
    jumpTo(kf_, centre);
  } else {
    kf_.predict();
    kf_.correct(cv::Mat(centre, false));
  }

  constexpr size_t kHistory = 10;
  if (sideSums_.size() == kHistory) sideSums_.pop_back();
  sideSums_.insert(sideSums_.begin(), rect.width + rect.height);
  const auto count = static_cast<int>(sideSums_.size());
  double sum = 0;
  double weights = 0;
  for (int age = 0; age < count; ++age) {
    // With three entries the freshness is 1, 0.75 and 0.5, and the squares of these are the
    // weights.
    const double freshness = 1 - age / (count + 1.0);
    sum += freshness * freshness * sideSums_[age];
    weights += freshness * freshness;
  }

  // One factor for both sides keeps the newest rectangle's proportions. A sum of 120 after one of
  // 100 averages to about 113.8, a scale of 0.949.
  const double scale = sum / weights / tcv::atLeastEpsilon(sideSums_.front());
  const auto* state = kf_.statePost.ptr<double>();
  rect_ = tcv::rectAround<double>({state[0], state[1]}, rect.size() * scale);
  return rect_;
}

void CentreSmoother::blend(const cv::Rect2d& rect, double factor) {
  // A factor of 1.1 gives a weight of 0.331. The filter and the history are not told, so the next
  // smooth starts from them and not from the mixture.
  const double weight = factor > 1.05 ? std::min(factor * factor * factor - 1, 1.0) : 0;
  rect_ = tcv::mixRects(rect_, 1 - weight, rect, weight);
}

}  // namespace tolvane
