/*
 * Weighs the motion of a held target and governs when the models may learn. measureMotion sets the
 * point tracker's answer against the smoothed velocity and marks whether it is accepted. Lost
 * steps and suspected occlusions raise a PSR threshold and a counter, which stand until
 * releaseWait clears both. The reteach functions pass a rectangle and a rate on to the retriever,
 * tracker or scale estimator and log a refusal.
 */
#include "tracker/corr_engine_base.h"

#include "otutils.h"
#include "tcv/base/error.h"
#include "tracker/step_geometry.h"

namespace tolvane {
namespace {

constexpr double kPsrAfterLoss = 10;

// Returns false so that it can end a chain of ||, where it runs only if everything before it
// failed.
bool failUpdate(const char* model) {
  tcv::error(tcv::kOperationFailed, "update", __FILE__, __LINE__, "Failed to update %s", model);
  return false;
}

}  // namespace

cv::Point2d MotionEvidence::moveTo(const cv::Rect2d& rect) const {
  return tcv::centreOf(rect) - tcv::centreOf(start);
}

// The limit of 2 pixels also keeps the division away from zero.
double MotionEvidence::cosineToVelocity(cv::Point2d move) const {
  const double distance = cv::norm(move);
  const double speed = cv::norm(velocity);
  return distance > 2 && speed > 2 ? move.dot(velocity) / (distance * speed) : 0;
}

double MotionEvidence::targetSize(const cv::Rect2d& rect) const {
  return tcv::atLeastEpsilon(cv::norm(cv::Point2d(rect.size() + start.size())) / 2);
}

// A move of (10, 0) with a velocity of (20, 0) and a target size of 50 gives 15 / 50 = 0.3, which
// is below kFastMotion.
double MotionEvidence::relativeMotion(const cv::Rect2d& rect) const {
  return cv::norm((moveTo(rect) + velocity) / 2) / targetSize(rect);
}

CorrEngineBase::CorrEngineBase() {
  flow.patchSize = 96;
  flow.maxPoints = 15;
}

void CorrEngineBase::updateModel(ThumbBuffer& thumb, const cv::Rect2d& rect) {
  BaseEngine::updateModel(thumb, rect);
  if (trackState >= 0) lastSimilarity_ = lastPsr_ = lastPeak_ = 0;
  // The means keep their old values, but unprimed, so the first new sample replaces them outright.
  if (framesTracked == 0) {
    releaseWait();
    meanSimilarity_.primed = meanPsr_.primed = meanPeak_.primed = false;
  }
}

MotionEvidence CorrEngineBase::measureMotion(const ThumbBuffer& thumb, const cv::Rect2d& rect) {
  MotionEvidence m;
  m.start = m.flowRect = rect;
  m.velocity = shiftInThumb(thumb, smoothFilter.getVelocity());

  const cv::Point2d expected = shiftInThumb(thumb, centreShift(currentRect, predictedRect));
  // A failed crop skips the point tracker, and flowRect then stays at `rect`.
  m.flowOK = flow.cropTarget(thumb.image, thumb.toThumb(flowBox)) &&
             flow.trackPoints(thumb.image, m.flowRect, expected / 2, false);

  // A cosine of 0.85 allows about 32 degrees between flow and velocity. Moves of up to 2 pixels
  // have cosine 0 and fail here.
  const bool followsVelocity =
      cv::norm(m.moveTo(m.flowRect)) > cv::norm(m.velocity) / 2 && m.flowCosine() > 0.85;
  // At the border colour cannot judge a rectangle, so the flow is all there is.
  m.flowAccepted = m.flowOK && (flow.isFlowReliableLoose() || followsVelocity ||
                                !insideThumb(m.flowRect, thumb));
  return m;
}

void CorrEngineBase::noteLostStep() {
  // Must come before suspectOcclusion: a higher threshold then drops back to 10 and the count
  // restarts at 1.
  if (lostFrames() >= 3) releaseWait();
  suspectOcclusion(kPsrAfterLoss);
}

void CorrEngineBase::suspectOcclusion(double psrToWaitFor) {
  // Never lowers the threshold: a wait for 12 survives a call with 10.
  if (!(waitPsr_ >= psrToWaitFor)) waitPsr_ = psrToWaitFor;
  countUp(occlusionCount_);
}

void CorrEngineBase::releaseWait() {
  waitPsr_ = 0;
  occlusionCount_ = 0;
}

// False for a rate that is not a number, which would spoil the models for good.
bool CorrEngineBase::isWorthLearning(const cv::Rect2d& rect, double rate) {
  return rate > 1e-4 && tcv::hasArea(rect);
}

bool CorrEngineBase::reteachRetriever(const tcv::FourccBuffer& frame, const cv::Rect2d& rect,
                                      double rate) {
  // With a shift of 0 a refusal by the retriever counts as success.
  const int shift = learningRateToShift(rate);
  return retriever_.learn(frame, rect, shift) || shift == 0 || failUpdate("retriever");
}

bool CorrEngineBase::reteach(CorrTracker& tracker, const tcv::FourccBuffer& frame,
                             const cv::Rect2d& rect, double rate) {
  return tracker.update(frame, rect, rate) || failUpdate("color tracker");
}

bool CorrEngineBase::reteach(ScaleEstimator& estimator, const tcv::FourccBuffer& frame,
                             const cv::Rect2d& rect, double rate) const {
  return !sizeChange || estimator.update(frame, rect, rate) || failUpdate("scale tracker");
}

}  // namespace tolvane
