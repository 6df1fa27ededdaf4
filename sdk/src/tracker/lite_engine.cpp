/*
 * Trains the light engine, corrects it from outside and searches for a target that has been lost.
 * In the search the retriever proposes a candidate by colour, the correlation filter refines it,
 * and a doubtful response needs the colours to confirm it. The limits for that doubt come from the
 * running means kept while the target was held, so they adapt to the target.
 */
#include "tracker/lite_engine.h"

#include <algorithm>

#include "tracker/step_geometry.h"

namespace tolvane {

LiteEngine::LiteEngine(bool linear) : ccTracker_(linear, "CC") {
  ccTracker_.setModel(&ccModel_);
  ccTracker_.setKeepColour(false);
  ccTracker_.setTemplateSize(64);
  sizeChange = false;
  retriever_.init(24, 0.65, 30);
  retriever_.initSearchKernel(16, 0.65);
}

bool LiteEngine::train(ThumbBuffer& thumb, cv::Rect2d& rect) {
  const double fraction = sizeFraction(rect, frameSizeInThumb(thumb, frameSize()));
  return ccTracker_.init(thumb.image, rect, fraction) &&
         retriever_.train(thumb.image, rect, fraction);
}

bool LiteEngine::update(const tcv::FourccBuffer& frame, const cv::Rect2d& rect,
                        double learningRate) {
  // A rectangle not worth learning still counts as success, with filter and histograms left alone.
  if (!BaseEngine::update(frame, rect, learningRate)) return false;
  if (!isWorthLearning(rect, learningRate)) return true;
  return reteachRetriever(frame, rect, learningRate) &&
         reteach(ccTracker_, frame, rect, learningRate);
}

bool LiteEngine::lostStep(ThumbBuffer& thumb, cv::Rect2d& rect) {
  noteLostStep();
  ScoredRect candidate(rect);
  if (!retriever_.redetect(thumb.image, frameSizeInThumb(thumb, frameSize()), candidate,
                           lostFrames())) {
    return false;
  }

  const bool confident = ccTracker_.detect(thumb.image, candidate, lostFrames());
  rect = candidate.rect();
  // This comes before the test for confidence, so even a confident response is refused outside the
  // thumb.
  if (!insideThumb(rect, thumb)) return false;
  if (confident) return true;

  const double psr = ccTracker_.psr();
  // The limit follows the usual ratio within bounds: a mean of 20 asks for more than 9, a mean of
  // 40 for 12 and a mean of 5 for 4.
  if (psr <= std::clamp(0.45 * meanPsr_.value, 4.0, 12.0)) return false;
  if (isConfirmedByColour(retriever_.similarity(rect))) return true;

  // A near miss: the next search is centred on it.
  if (psr > 5) currentRect = thumb.toFrame(rect);
  return false;
}

// A response that is not confident by itself will do when the colours are as good as they used to
// be.
bool LiteEngine::isConfirmedByColour(double similarity) const {
  // With a usual similarity of 0.9, a ratio of 8.5 needs a similarity above 0.925, the floor,
  // while a ratio of 9.5 needs only 0.855.
  const double psr = ccTracker_.psr();
  const double usual = meanSimilarity_.value;
  return ccTracker_.peak() > 0.15 && ((psr > 8 && similarity > std::max(0.975 * usual, 0.925)) ||
                                      (psr > 9 && similarity > std::max(0.95 * usual, 0.85)));
}

}  // namespace tolvane
