// BaseEngine: lifecycle, view changes and input checks. The step of a frame is in
// baseengine_step.cpp.
#include "baseengine.h"

#include <cmath>

#include "tcv/base/error.h"
#include "tcv/core/geometry.h"

namespace tolvane {
namespace {

constexpr int kMinPreviewSide = 144;
constexpr int kMaxPreviewSide = 5600;

// Kalman noise of both filters, per thousand pixels of the preview's width plus height.
constexpr double kProcessNoise = 0.01;
constexpr double kMeasurementNoise = 0.1;
constexpr double kInitialErrorCov = 0.1;

}  // namespace

bool BaseEngine::initialize(int width, int height) {
  tcv::theRNG() = rng = cv::RNG(tcv::kInitialRngState);
  reset();
  return checkPreviewSize(width, height, -1.0);
}

void BaseEngine::reset() {
  trained = newTarget = rectFromCaller = found = checkFrame = eventMode = false;
  faceRetrained = trackState = prevTrackState = framesTracked = eventCount = viewChangeCount = 0;
  secondFilter = true;
  thumb_.clear();
  learnRates.clear();
  flowBox = {};
}

bool BaseEngine::setTarget(const cv::Rect2d& rect) {
  if (!checkInputBB(rect, true)) return false;
  reset();
  targetRect = currentRect = predictedRect = rect;
  newTarget = true;
  return true;
}

bool BaseEngine::checkPreviewSize(int width, int height) {
  const int shorter = std::min(width, height);
  if (shorter < kMinPreviewSide || std::max(width, height) > kMaxPreviewSide) {
    TCV_ERROR(tcv::kBadSize,
              "Unsupported input size when initialization, required dimension is between %d and %d",
              kMinPreviewSide, kMaxPreviewSide);
    return false;
  }
  minSize = std::clamp(tcv::roundToInt(0.04 * shorter), 24, 96);
  maxSize = tcv::roundToInt(0.75 * shorter);
  return true;
}

bool BaseEngine::checkPreviewSize(int width, int height, double rate) {
  if (!checkPreviewSize(width, height)) return false;

  // A 16:9 preview shows three quarters of the height that a 4:3 one shows.
  const double aspectFactor = width * 9 == height * 16 ? 0.75 : 1.0;
  if (rate > 0) {
    changeView({width, height}, aspectFactor * rate);
    return true;
  }

  frameWidth = width;
  frameHeight = height;
  viewFactor = aspectFactor;
  setCandidateWindows(thumb_, width, height);
  const double noise = (width + height) * 0.001;
  for (KalmanRectFilter* filter : {&smoothFilter, &predictFilter}) {
    filter->init(noise * kProcessNoise, noise * kMeasurementNoise, kInitialErrorCov, false);
  }
  return true;
}

void BaseEngine::changeView(cv::Size size, double factor) {
  if (size == frameSize() && std::abs(factor - viewFactor) < 1e-6) return;

  // The two views share their centre.
  const double zoom = (viewFactor / factor) * (static_cast<double>(size.height) / frameHeight);
  const cv::Point2d offset(size.width * 0.5 / zoom - frameWidth * 0.5,
                           size.height * 0.5 / zoom - frameHeight * 0.5);
  const auto moveToNewView = [&](cv::Rect2d& rect) {
    rect = {(rect.tl() + offset) * zoom, rect.size() * zoom};
  };

  frameWidth = size.width;
  frameHeight = size.height;
  viewFactor = factor;
  viewChangeCount = 1;
  setCandidateWindows(thumb_, frameWidth, frameHeight);
  moveToNewView(targetRect);
  moveToNewView(currentRect);
  moveToNewView(predictedRect);
  motion = {motion.predictedShift * zoom, motion.measuredShift * zoom, motion.sizeChange * zoom};
  if (!trained) return;

  thumb_.clear();
  moveToNewView(flowBox);
  smoothFilter.setState(currentRect);
  predictFilter.setState(currentRect);
  if (trackState < 0 && !isVisible(currentRect)) {
    trackState = 1;
    found = false;
  }
}

bool BaseEngine::isVisible(const cv::Rect2d& rect) const {
  // Less than a pixel could round to an empty rectangle, which means "lost" to the caller.
  return std::min(rect.width, rect.height) >= 1 && tcv::visibleFraction(rect, frameSize()) >= 0.35;
}

bool BaseEngine::isInFrame(const cv::Rect2d& rect) const {
  // Made from its corners, so that both ends of a point given back to front are checked.
  return tcv::inSize(rect, frameSize()) &&
         tcv::inSize(cv::Rect2d(rect.tl(), rect.br()), frameSize());
}

bool BaseEngine::checkInputBB(const cv::Rect2d& rect, bool strict) const {
  if (strict) {
    if (!isInFrame(rect)) {
      TCV_ERROR(tcv::kOutOfRange, "Input region is out of image");
      return false;
    }
    if (rect.width == 0 || rect.height == 0) return true;
  } else if (const double ratio = tcv::visibleFraction(rect, frameSize()); !(ratio >= 0.5)) {
    TCV_ERROR(tcv::kOutOfRange,
              "The target ratio in image (%.3f) should be greater or equal than 0.5", ratio);
    return false;
  }
  if (std::min(rect.width, rect.height) < minSize) {
    TCV_ERROR(tcv::kOutOfRange,
              "Input region (%dx%d) is too small. Minimum size (%dx%d) is required.",
              tcv::truncToInt(rect.width), tcv::truncToInt(rect.height), minSize, minSize);
    return false;
  }
  if (rect.height > 4 * rect.width || rect.width > 4 * rect.height) {
    TCV_ERROR(tcv::kBadArgument, "The edges are disproportional");
    return false;
  }
  return true;
}

bool BaseEngine::checkInputFrame(const tcv::FourccBuffer& frame) const {
  if (frame.format == 0 || frame.width == 0 || frame.height == 0) {
    TCV_ERROR(tcv::kBadSize, "Empty frame buffer");
    return false;
  }
  if (frame.size() != frameSize()) {
    TCV_ERROR(tcv::kUnmatchedSizes, "Frame size is different from initial size");
    return false;
  }
  return true;
}

bool BaseEngine::checkIfInitialized() const {
  if (!trained) TCV_ERROR(tcv::kUnspecifiedError, "Please train a target before update it");
  return trained;
}

bool BaseEngine::setMinMaxSize(int minimum, int maximum) {
  if (std::max(minimum, maximum) > std::min(frameWidth, frameHeight)) {
    TCV_ERROR(tcv::kBadSize, "Invalid minimum or maximum size");
    return false;
  }
  if (maximum >= 1 && minimum > maximum) {
    TCV_ERROR(tcv::kBadSize, "Minimum size should not greater than maximum size");
    return false;
  }
  if (minimum >= 1 && minimum < 12) {
    TCV_ERROR(tcv::kBadSize, "Minimum size should not less than 12");
    return false;
  }
  if (minimum >= 1) minSize = minimum;
  if (maximum >= 1) maxSize = maximum;
  return true;
}

bool BaseEngine::limitTargetSize(cv::Rect2d& rect) const {
  cv::Size2d size = thumb_.toFrame(rect).size();
  const double shorter = std::min(size.width, size.height);
  const double longer = std::max(size.width, size.height);
  if (shorter >= minSize && longer <= maxSize) return true;
  if (!(shorter > 0)) return false;

  if (const double growth = minSize / shorter; growth > 1) size *= growth;
  if (const double shrinkage = maxSize / longer; shrinkage < 1) size *= shrinkage;
  rect = tcv::centredIn(rect, {size.width * thumb_.scaleX, size.height * thumb_.scaleY});
  return false;
}

void BaseEngine::getMotion(double* out) const {
  out[0] = motion.predictedShift.x;
  out[1] = motion.predictedShift.y;
  out[2] = 0.0;
}

bool BaseEngine::isStaticTarget() const {
  return flow.goodCount() > 2 * flow.maxPoints / 3 && flow.shift.dot(flow.shift) < 0.1;
}

bool BaseEngine::refineResult(const tcv::FourccBuffer& /*frame*/, cv::Rect& /*rect*/) {
  return false;
}

bool BaseEngine::scoreResult(const cv::Rect2d& /*rect*/, ResultScore& /*score*/) { return false; }

double BaseEngine::scoreRegion(const tcv::FourccBuffer& /*frame*/, const cv::Rect2d& /*rect*/,
                               bool /*second*/) {
  return 1.0;
}

}  // namespace tolvane
