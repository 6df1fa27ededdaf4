/*
 * Runs position and size as two filters in turn: correlation moves the rectangle, then the scale
 * filter resizes it about its new centre. The result is learnt at once by the histogram and both
 * filters. The filters work on models owned by the engine, which are attached in the constructor
 * because training writes into them.
 */
#include "tracker/scale_engine.h"

#include "tracker/step_geometry.h"

namespace tolvane {
namespace {

constexpr int kHistBlendShift = 6;
constexpr double kFilterRate = 0.05;
constexpr double kScaleRate = 0.025;

}  // namespace

ScaleEngine::ScaleEngine() {
  ccTracker_.setModel(&ccModel_);
  ccTracker_.setTemplateSize(64);
  scaleEstimator_.setModel(&scaleModel_);
}

bool ScaleEngine::train(ThumbBuffer& thumb, cv::Rect2d& rect) {
  const double fraction = sizeFraction(rect, frameSizeInThumb(thumb, frameSize()));
  return retriever_.train(thumb.image, rect, fraction) &&
         ccTracker_.init(thumb.image, rect, fraction) && scaleEstimator_.init(thumb.image, rect);
}

bool ScaleEngine::heldStep(ThumbBuffer& thumb, cv::Rect2d& rect) {
  ScoredRect located(rect);
  // The verdict is not used: the located rectangle is taken however weak the response is.
  ccTracker_.detect(thumb.image, located, lostFrames());
  rect = located.rect();
  if (scaleEstimator_.detect(thumb.image, rect)) {
    // A scale of 1.02 turns 40 x 20 into 40.8 x 20.4.
    rect = tcv::centredIn(rect, rect.size() * scaleEstimator_.scale());
  }

  // Learning must follow the resizing, or the models would take in the target at its old size.
  retriever_.learn(thumb.image, rect, kHistBlendShift);
  ccTracker_.update(thumb.image, rect, kFilterRate);
  scaleEstimator_.update(thumb.image, rect, kScaleRate);
  return true;
}

bool ScaleEngine::update(const tcv::FourccBuffer& frame, const cv::Rect2d& rect,
                         double learningRate) {
  if (!BaseEngine::update(frame, rect, learningRate)) return false;
  if (!isWorthLearning(rect, learningRate)) return true;
  return reteachRetriever(frame, rect, learningRate) &&
         reteach(ccTracker_, frame, rect, learningRate) &&
         reteach(scaleEstimator_, frame, rect, learningRate);
}

}  // namespace tolvane
