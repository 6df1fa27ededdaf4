/*
 * Turns a region of a frame into a map of colour-bin indices, then scores points in it by
 * comparing the histogram around each with a stored model. Scores depend on the latest prepare,
 * which replaces the sample, the bin map and the frame-to-sample mapping together. Calls that take
 * a rectangle reduce it to a centre point and hand over to the point versions. buildModel and
 * learn prepare for themselves, so they replace the region that a search was using.
 */
#include "histogram_model.h"

#include "tcv/core/geometry.h"

namespace tolvane {

HistogramModel::HistogramModel() { init(24, kDefaultSigma); }

void HistogramModel::init(int modelSize, double sigma) { modelKernel.init(modelSize, sigma); }

bool HistogramModel::prepare(const tcv::FourccBuffer& frame, const cv::Rect2d& rect,
                             cv::Size2d target) {
  // Scores are keyed by sample point alone, and the same point means another place once the region
  // changes.
  similarityCache.clear();
  // The scaler alone would go on calling the sample of an earlier region valid.
  scaler.valid = scaler.sampleScaled(frame, sample, rect, target, modelKernel.kernel.rows);
  if (!scaler.valid) return false;

  bgrSample = scaler.patch;
  CompactHistogramParams::computeBinIndex(sample, binIndex);
  return true;
}

cv::Point HistogramModel::centreInSample(const cv::Rect2d& rect) const {
  return tcv::roundPoint(scaler.toSample(tcv::centreOf(rect)));
}

bool HistogramModel::inSample(cv::Point point) const {
  // contains leaves out the right and bottom edges: a sample 40 wide takes x from 0 to 39.
  return scaler.valid && cv::Rect({}, scaler.samplingSize).contains(point);
}

bool HistogramModel::histogramAt(const cv::Rect2d& rect, CompactHistogram& hist) const {
  return histogramAtPoint(centreInSample(rect), hist);
}

bool HistogramModel::histogramAtPoint(cv::Point point, CompactHistogram& hist) const {
  if (!inSample(point)) return false;
  modelKernel.computeHistogram(hist, binIndex, point);
  return true;
}

double HistogramModel::measureAt(cv::Point point) {
  return !model.empty() && histogramAtPoint(point, candidate) ? compare(candidate, model) : 0;
}

double HistogramModel::similarity(const cv::Rect2d& rect) {
  return similarityAtPoint(centreInSample(rect));
}

double HistogramModel::similarityAtPoint(cv::Point point) {
  if (!cacheEnabled || !inSample(point)) return measureAt(point);
  for (const CachedSimilarity& entry : similarityCache) {
    // Points are whole pixels, so rectangles whose centres round to the same one share a score.
    if (entry.point == point) return entry.score;
  }
  similarityCache.push_back({point, measureAt(point)});
  return similarityCache.back().score;
}

double HistogramModel::similarityOnFrame(const tcv::FourccBuffer& frame, const cv::Rect2d& rect) {
  return prepare(frame, rect, rect.size()) ? similarity(rect) : 0;
}

double HistogramModel::compareModel(const CompactHistogram& hist) const {
  return scaler.valid && !candidate.empty() && !hist.empty() ? compare(candidate, hist) : 0;
}

bool HistogramModel::buildModel(const tcv::FourccBuffer& frame, const cv::Rect2d& rect) {
  return prepare(frame, rect, rect.size()) && histogramAt(rect, model);
}

bool HistogramModel::learn(const tcv::FourccBuffer& frame, const cv::Rect2d& rect, int shift) {
  // The tests stop at the first failure, before the model is touched.
  if (model.empty() || !prepare(frame, rect, rect.size()) || !histogramAt(rect, candidate)) {
    return false;
  }
  blendIntoModel(candidate, shift);
  return true;
}

}  // namespace tolvane
