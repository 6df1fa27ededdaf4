/*
 * Trains the engine's models, teaches them from later frames, scores rectangles and supplies the
 * small operations that the tracking steps use. Training fills the pool's first expert and clones
 * it into the live models, so that later learning leaves the expert alone. restore decides which
 * models the filters read and write, and findClosest picks an expert by its histogram. The
 * segmentation helpers share the region that the retriever last prepared, so that must surround
 * the right target before they run.
 */
#include "tracker/track_engine5.h"

#include <algorithm>

#include "tcv/base/error.h"
#include "tracker/step_geometry.h"

namespace tolvane {
namespace {

// Of the region from which the segmentation learns its background, in target sizes.
constexpr double kSegMargin = 0.5;

// The second test compares the sizes alone, with both corners at the origin. Equal 100-pixel
// squares 30 apart sideways overlap by 7000 / 13000 = 0.54 and pass; an 80-pixel square centred in
// a 100-pixel one gets 0.64 in both tests and fails the second.
bool isCloseTo(const cv::Rect2d& a, const cv::Rect2d& b) {
  const double sizeOverlap = tcv::intersectionOverUnion({{}, a.size()}, {{}, b.size()});
  return tcv::intersectionOverUnion(a, b) > 0.5 && sizeOverlap > 0.75;
}

}  // namespace

TrackEngine5::TrackEngine5() {
  ccTracker_.setModel(&refineModel_);
  ccTracker_.setTemplateSize(32);
  csfTracker_.setKeepColour(false);
  csfTracker_.setTemplateSize(32);
  csfBelow_.setModel(&csfBelowModel_);
  csfBelow_.setKeepColour(false);
  csfBelow_.setTemplateSize(16);
  seg_.init(18, 0.6);
  retriever_.init(24, 0.65, 10);
  retriever_.initSearchKernel(16, 0.65);
  pool_.experts.reserve(pool_.limit);
  restore(&pool_.live, false);
}

bool TrackEngine5::train(ThumbBuffer& thumb, cv::Rect2d& rect) {
  pool_.experts.clear();
  TrackExpert* anchor = pool_.add(true, false);
  // Binds the filters to the anchor itself, so that the init calls below write straight into its
  // models; the histograms are assigned to it afterwards.
  restore(anchor, false);

  const tcv::FourccBuffer& image = thumb.image;
  const double fraction = sizeFraction(rect, frameSizeInThumb(thumb, frameSize()));
  // The order matters: prepareAround sets the sample, the bin image and the mapping that
  // seg_.train and toSample read. The first failure ends the chain.
  const bool learnt = retriever_.train(image, rect, fraction) &&
                      csfTracker_.init(image, rect, fraction) &&
                      csfBelow_.init(image, rect + cv::Point2d(0, 0.8 * rect.height), 0) &&
                      scaleEstimator_.init(image, rect) && prepareAround(image, rect, kSegMargin) &&
                      seg_.train(retriever_.bgrSample, retriever_.binIndex, toSample(rect));
  if (!learnt) return false;

  anchor->histModel = retriever_.model;
  anchor->segFg = seg_.fgHist();
  anchor->segBg = seg_.bgHist();
  restore(anchor, true);  // from here on the anchor stays as the first frame left it
  return true;
}

bool TrackEngine5::update(const tcv::FourccBuffer& frame, const cv::Rect2d& rect,
                          double learningRate) {
  if (!BaseEngine::update(frame, rect, learningRate)) return false;
  if (!isWorthLearning(rect, learningRate)) return true;

  if (!reteachRetriever(frame, rect, learningRate)) return false;
  // This sample is new and not yet segmented, so the background must be all that lies outside the
  // rectangle; a mask from an earlier sample would not fit it.
  if (!prepareAround(frame, rect, kSegMargin) || !updateSeg(rect, true)) {
    TCV_ERROR(tcv::kOperationFailed, "Failed to update seg");
    return false;
  }
  return reteach(csfTracker_, frame, rect, learningRate) &&
         reteach(scaleEstimator_, frame, rect, learningRate);
}

void TrackEngine5::updateModel(ThumbBuffer& thumb, const cv::Rect2d& rect) {
  CorrEngineBase::updateModel(thumb, rect);
  // During a recovery the counts restart at each call, but recoveryCount_ itself is cleared here
  // only when trackState is not negative.
  if (trackState >= 0 || isRecovering()) {
    accScale_ = 1;
    poolCheckCount_ = segResizeCount_ = scaleCorrCount_ = scaleCheckCount_ = scaleLearnCount_ = 0;
  }
  if (trackState >= 0) recoveryCount_ = -1;
  checkFrame = false;
}

bool TrackEngine5::refineResult(const tcv::FourccBuffer& frame, cv::Rect& rect) {
  const cv::Rect2d result = rect;
  // The first call only trains and leaves rect as it is; if that fails, the next call tries again.
  if (!refineReady_) {
    refineReady_ = ccTracker_.init(frame, result, 0.5 * sizeFraction(result, frame.size()));
    if (refineReady_) lastRefined_ = result;
    return refineReady_;
  }

  const cv::Rect2d smoothed =
      isCloseTo(result, lastRefined_) ? tcv::mixRects(result, 0.25, lastRefined_, 0.75) : result;
  ScoredRect located(smoothed);
  if (ccTracker_.updateAndDetect(frame, located, 0.1) && ccTracker_.psr() > 6.5 &&
      located.score > 0.12) {
    // The located rectangle wins only if it overlaps the smoothed one at least as well as the raw
    // result does. After a jump, smoothed is the result itself and that overlap is 1, so the raw
    // result stands unless the two coincide.
    const bool isSteadier = tcv::intersectionOverUnion(smoothed, result) <=
                            tcv::intersectionOverUnion(smoothed, located);
    lastRefined_ = isSteadier ? located.rect() : result;
    rect = tcv::roundEdges(lastRefined_);
  }
  return true;
}

bool TrackEngine5::scoreResult(const cv::Rect2d& rect, ResultScore& score) {
  double peak = -1;
  const double psr = csfTracker_.psrOfRect(currentThumb().toThumb(rect), &peak);
  if (peak < 0) return false;
  score = {peak, std::max(psr, 0.0)};
  return true;
}

double TrackEngine5::scoreRegion(const tcv::FourccBuffer& frame, const cv::Rect2d& rect,
                                 bool second) {
  if (second) {
    ScoredRect below(rect + cv::Point2d(0, rect.height));
    csfBelow_.detect(frame, below, 0);
    return below.score;
  }
  // The histogram tracker's own region is prepared afresh before each use, so this sample can be
  // kept apart from it and spared the HSV that only the histograms need.
  if (!retriever_.sampleEnlarged(frame, rect, claimRegion_)) return 0;
  return seg_.colorModel().score(claimRegion_.patch, claimRegion_.toSample(rect));
}

double TrackEngine5::regionSimilarity(const cv::Rect2d& rect, double weight) {
  // The weight only decides whether to measure; it is not multiplied in.
  return weight == 0 ? 0 : retriever_.similarity(rect);
}

tcv::Vector<cv::Rect2d> TrackEngine5::avoidRectsInThumb() const {
  tcv::Vector<cv::Rect2d> rects = avoidRects;
  for (cv::Rect2d& rect : rects) rect = currentThumb().toThumb(rect);
  return rects;
}

void TrackEngine5::restore(TrackExpert* expert, bool copy) {
  if (copy) {
    cloneTo(*expert, pool_.live);
    expert = &pool_.live;
  }
  // The filters keep these pointers, so the expert must outlive their use, and what they learn
  // goes into it. With a copy that is the live set, and the snapshot stays as it was.
  csfTracker_.setModel(&expert->filterModel);
  scaleEstimator_.setModel(&expert->scaleModel);
  retriever_.model = expert->histModel;
  seg_.shareHistograms(expert->segFg, expert->segBg);
}

TrackEngine5::ExpertMatch TrackEngine5::findClosest(bool prepared) const {
  TrackExpert* te = pool_.experts.empty() ? nullptr : pool_.experts.front().get();
  TCV_ASSERT(te != nullptr);
  if (!prepared) return {te, 0};

  // Starting below 0 lets a score of 0 count; on equal scores the earlier expert stays.
  ExpertMatch best{te, -1};
  for (const auto& expert : pool_.experts) {
    const double score = retriever_.compareModel(expert->histModel);
    if (score > best.score) best = {expert.get(), score};
  }
  return best;
}

bool TrackEngine5::prepareAround(const tcv::FourccBuffer& image, const cv::Rect2d& rect,
                                 double margin) {
  return retriever_.prepare(image, tcv::inflate(rect, margin * rect.width, margin * rect.height),
                            rect.size());
}

bool TrackEngine5::calcProbability(const cv::Rect2d& rect) {
  return seg_.calcProbability(retriever_.bgrSample, retriever_.binIndex, toSample(rect));
}

bool TrackEngine5::updateSeg(const cv::Rect2d& rect, bool fullBackground) {
  return seg_.update(retriever_.bgrSample, retriever_.binIndex, toSample(rect), fullBackground);
}

double TrackEngine5::colourNameScore(const cv::Rect2d& rect) const {
  return seg_.colorModel().score(retriever_.bgrSample, toSample(rect));
}

double TrackEngine5::coverageRatio() const {
  // Coverage of 0.6 against a reference of 0.8 gives 0.75. The lower bound on the divisor keeps a
  // reference of 0 from dividing by zero.
  return seg_.coverage() / tcv::atLeastEpsilon(seg_.trainCoverage());
}

// Needs this frame's correlation response and probability map. Only the target's size matters.
MergedDetection TrackEngine5::detectMerged(const cv::Rect2d& target) {
  const cv::Rect box = tcv::roundEdges(toSample(target));
  // The map is in sample pixels, so merge needs the region's corner and scale to place it on the
  // response. A target that rounds to nothing or exceeds the sample gives an empty map and no
  // detection.
  const cv::Mat density = seg_.densityMap(box.width, box.height);
  const SearchRegionScaler& scaler = retriever_.scaler;
  ScoredRect located;
  double psr = 0;
  if (density.empty() || !csfTracker_.merge(density, scaler.region.tl(), scaler.scale) ||
      !csfTracker_.detectMerged(located, &psr)) {
    return {};
  }
  return {true, located.rect(), psr, located.score};
}

}  // namespace tolvane
