// BaseEngine: the step of one frame, and re-teaching.
#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

#include "auto_target/auto_target.h"
#include "baseengine.h"
#include "tcv/base/error.h"
#include "tcv/core/geometry.h"

namespace tolvane {
namespace {

// A count of frames that has grown too large starts again from half the way.
int saturateCount(int count) {
  if (count >= INT_MAX / 2) return INT_MAX / 4;
  return count <= -(INT_MAX / 2) ? -(INT_MAX / 4) : count;
}

}  // namespace

bool BaseEngine::timedTrack(const tcv::FourccBuffer& frame, cv::Rect* out) {
  if (!hasTarget()) {
    TCV_ERROR(tcv::kUnspecifiedError, "No target is set beforehand or failed or initialize failed");
    return false;
  }
  if (!checkInputFrame(frame)) return false;

  if (std::exchange(newTarget, false)) {
    cv::Rect2d rect = currentRect;
    if (!isInFrame(rect)) {  // after a view change
      const tcv::String text =
          tcv::format("Rect ((%f, %f), %fx%f)", rect.x, rect.y, rect.width, rect.height);
      TCV_ERROR(tcv::kOutOfRange, "Intial postion of tracking target (%s) is out of image (%dx%d)",
                text.c_str(), frame.width, frame.height);
      return false;
    }
    if (!autoTargetMain(frame, rect, minSize, rejectPoorTarget, refineNewTarget)) return false;
    currentRect = targetRect = rect;
  }

  prepareThumbBuffer(thumb_, frame, currentRect, lostFrames(), flowBox);
  return track(thumb_, out);
}

bool BaseEngine::track(ThumbBuffer& thumb, cv::Rect* out) {
  predictedRect = predictMotion();
  cv::Rect2d rect = thumb.toThumb(trackState >= 1 ? predictedRect : currentRect);
  prepareStep(thumb, rect);

  if (framesTracked == 0) {
    // A mark that a view change has shrunk under a pixel is not learnt: no result could show it.
    found = trained = isVisible(thumb.toFrame(rect)) && train(thumb, rect);
    if (!trained) {
      TCV_ERROR(tcv::kUnspecifiedError, "Target training failed");
      tcv::setErrorCode(tcv::kOperationFailed);
      return false;
    }
  } else {
    found = trackStep(thumb, rect) && isVisible(thumb.toFrame(rect));
  }

  const cv::Rect2d measured = thumb.toFrame(rect);
  updateMotion(measured);
  if (found) {
    currentRect = measured;
    const cv::Rect2d smoothed = feedFilters(measured);
    *out = tcv::roundEdges(reportSmoothed ? smoothed : measured);
  } else {
    tcv::setErrorCode(tcv::kOperationFailed);
  }
  updateModel(thumb, rect);
  countStep();
  rectFromCaller = false;
  return std::exchange(found, false);
}

cv::Rect2d BaseEngine::predictMotion() {
  if (lostFrames() > kShortLoss) return sizeChange ? tryAnotherSize() : currentRect;

  smoothFilter.predict();  // only to keep it in step
  const cv::Rect2d predicted = predictFilter.predict();
  return tcv::rectAround(tcv::centreOf(rectFromCaller ? currentRect : predicted),
                         currentRect.size());
}

// A target may come back at another size. One frame in five tries the size that it started with;
// the others try an extreme in the direction that it was changing in, which is drawn towards the
// start size as the loss lasts.
cv::Rect2d BaseEngine::tryAnotherSize() {
  const double start = std::min(targetRect.width, targetRect.height);
  const double current = std::min(currentRect.width, currentRect.height);
  const double extreme = current > start ? std::max(1.2 * current, 1.5 * start)
                                         : std::min(0.8 * current, 0.67 * start);
  double side = start;
  if (static_cast<double>(rng) > 0.2) {
    const double lost = lostFrames();
    const double pull = rng.uniform(0.0, 0.85) * (1 - std::exp(-lost * lost / 225));
    side = pull * start + (1 - pull) * extreme;
  }
  return tcv::scaleAboutCentre(currentRect, side / tcv::atLeastEpsilon(current));
}

void BaseEngine::updateMotion(const cv::Rect2d& newRect) {
  motion = {};
  if (trackState >= 0) return;
  const cv::Point2d centre = tcv::centreOf(currentRect);
  motion = {tcv::centreOf(predictedRect) - centre, tcv::centreOf(newRect) - centre,
            newRect.size() - currentRect.size()};
}

// Returns the smoothed rectangle. The filters start again at the measured one when the target was
// not held, as it has no motion to go on from, and when the smoothed one would round to nothing or
// less: after a re-teach on a far smaller box they go on shrinking at the pace of the jump.
cv::Rect2d BaseEngine::feedFilters(const cv::Rect2d& rect) {
  if (trackState < 0) {
    if (secondFilter) predictFilter.correct(rect);
    const cv::Rect2d smoothed = smoothFilter.correct(rect);
    if (tcv::hasArea(tcv::roundEdges(smoothed))) return smoothed;
  }
  smoothFilter.setState(rect);
  predictFilter.setState(rect);
  return rect;
}

void BaseEngine::countStep() {
  prevTrackState = trackState;
  framesTracked = saturateCount(framesTracked + 1);
  trackState = saturateCount(found ? -(heldFrames() + 1) : lostFrames() + 1);
}

bool BaseEngine::markLost() {
  if (!checkIfInitialized()) return false;

  found = false;
  ThumbBuffer nothing;
  updateModel(nothing, {});
  if (prevTrackState >= 1) {
    trackState = prevTrackState + 1;
  } else if (trackState < 0) {
    trackState = prevTrackState = 1;
  } else {
    trackState = saturateCount(trackState + 1);
  }
  return true;
}

bool BaseEngine::update(const tcv::FourccBuffer& frame, const cv::Rect2d& rect,
                        double learningRate) {
  if (rect.width == 0 || rect.height == 0) return markLost();
  if (!checkIfInitialized() || !checkInputFrame(frame) || !checkInputBB(rect, true)) return false;
  if (learningRate > 1) {
    TCV_ERROR(tcv::kOutOfRange, "Invalid learning rate, required less equal than 1");
    return false;
  }

  if (learningRate >= 0) {
    currentRect = rect;
    rectFromCaller = true;
    predictedRect = predictMotion();
    feedFilters(rect);
  }

  // The caller's frame stands in for the thumb, and must be forgotten before this call returns:
  // `thumb_` gets only its mapping, and a local buffer describes the pixels.
  thumb_.clear();
  thumb_.setMapping(cv::Rect({}, frame.size()), 1, 1);
  ThumbBuffer wholeFrame;
  wholeFrame.setMapping(thumb_.region, 1, 1);
  wholeFrame.image = frame.view();
  found = true;
  updateModel(wholeFrame, rect);
  found = false;

  if (trackState >= 1) trackState = -1;
  return true;
}

bool BaseEngine::trackStep(ThumbBuffer& thumb, cv::Rect2d& rect) {
  return trackState < 0 ? heldStep(thumb, rect) : lostStep(thumb, rect);
}

bool BaseEngine::heldStep(ThumbBuffer& /*thumb*/, cv::Rect2d& /*rect*/) { return false; }

bool BaseEngine::lostStep(ThumbBuffer& /*thumb*/, cv::Rect2d& /*rect*/) { return false; }

void BaseEngine::prepareStep(ThumbBuffer& /*thumb*/, cv::Rect2d& /*rect*/) {}

void BaseEngine::updateModel(ThumbBuffer& thumb, const cv::Rect2d& rect) {
  if (!found) {
    eventCount = viewChangeCount = 0;
    eventMode = false;
    learnRates.clear();
    flowBox = {};
    return;
  }

  // The faster the target moves for its size, the wider the point tracker's region.
  const cv::Point2d velocity = motion.measuredShift + smoothFilter.getVelocity();
  const double speed =
      cv::norm(cv::Point2d(0.5 * thumb.scaleX * velocity.x, 0.5 * thumb.scaleY * velocity.y));
  const double diagonal = cv::norm(cv::Point2d(rect.width, rect.height));
  const double margin = learnRates.addAndAverage(
      std::clamp(2.65 * speed / tcv::atLeastEpsilon(diagonal), 0.05, 0.7) + 0.7);

  const cv::Rect2d region = thumb.toFrame(flow.trackRegion(thumb.image.size(), rect, margin));
  if (tcv::intersectionOverUnion(region, flowBox) > 0.965 && heldFrames() >= 2) {
    flow.adoptPatch();
    flowBox = tcv::clipRect(flowBox, frameSize());
  } else {
    flow.learnPatch(thumb.image, rect, margin);
    flowBox = region;
  }
}

double BaseEngine::LearnRates::addAndAverage(double factor) {
  const double previous = std::exchange(previous_, factor);
  return previous > 0 ? (previous + factor) / 2 : factor;
}

}  // namespace tolvane
