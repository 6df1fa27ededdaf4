/*
 * Follows a colour model by mean shift: it compares the window's histogram with the model, weights
 * the pixels by how much their colour is lacking, and steps to their centroid until the step
 * rounds to nothing. The base class supplies the sample, the histograms and the comparison, while
 * candidate, patch and weights are refilled at each step. A region around the target has to be
 * prepared before meanShiftTrack. When the scale is changing, the search is repeated at a larger
 * and a smaller size, each on a new sample of the same frame.
 */
#include "mean_shift_model.h"

#include <algorithm>
#include <cmath>

#include "otutils.h"
#include "tcv/core/geometry.h"
#include "tcv/utils/gaussian.h"

namespace tolvane {
namespace {

constexpr double kWindowSigma = 0.85;

// The longer a target has been lost, the more like the model it has to look.
double acceptanceLevel(int strictness, bool insideFrame) {
  // A loss of one or two frames asks for more than 0.6. Lying inside the frame only matters while
  // the target is not lost.
  if (strictness >= 3) return 0.7;
  if (strictness >= 1) return 0.6;
  return insideFrame ? 0.5 : 0.55;
}

}  // namespace

MeanShiftModel::MeanShiftModel() { init(32, kDefaultSigma, 30); }

void MeanShiftModel::init(int modelSize, double sigma, int iterations) {
  HistogramModel::init(modelSize, sigma);
  maxIterations = iterations;
  // centroidOffset reads this at the same row and column as the patch, so both must come from one
  // modelSize.
  tcv::gaussian2D(window, CV_32F, modelSize, kWindowSigma);
}

bool MeanShiftModel::buildModel(const tcv::FourccBuffer& frame, const cv::Rect2d& rect,
                                double relativeSize) {
  if (!HistogramModel::buildModel(frame, rect)) return false;

  // Set only after a successful build, so a failed one keeps the margin and the minimum width of
  // the old model.
  scaleMargin = 1 + smallTargetPadding(relativeSize);
  // With a factor of 0.25, a target 200 wide may shrink to 50, but one 100 wide stops at 32 and
  // not at 25.
  minWidth = std::max(minWidthFactor * rect.width, 32.0);
  return true;
}

bool MeanShiftModel::prepareRegion(const tcv::FourccBuffer& frame, const cv::Rect2d& rect,
                                   bool enlarge) {
  // The target size is that of the bare rectangle either way, so enlarging adds surroundings
  // without changing the scale of the target.
  return prepare(frame, enlarge ? tcv::padRect(rect, scaleMargin) : rect, rect.size());
}

bool MeanShiftModel::sampleEnlarged(const tcv::FourccBuffer& frame, const cv::Rect2d& rect,
                                    SearchRegionScaler& out) const {
  // Apart from the colour format the flags are the scaler's own, so that both samples map to the
  // frame alike.
  out.flags = (scaler.flags & ~SearchRegionScaler::kHsv) | SearchRegionScaler::kColour;
  return out.sampleScaled(frame, out.patch, tcv::padRect(rect, scaleMargin), rect.size(),
                          modelKernel.kernel.rows);
}

bool MeanShiftModel::meanShiftTrack(const tcv::FourccBuffer& frame, ScoredRect& rect,
                                    int strictness, double scaleRate) {
  // meanShiftIterate takes its first histogram without a bounds check, so the start is checked
  // here.
  if (model.empty() || !scaler.valid || !scaler.region.contains(tcv::centreOf(rect))) return false;

  const cv::Rect2d start = rect.rect();
  rect.score = meanShiftStep(rect);
  if (std::abs(scaleRate) > 0.01) {
    // Both sizes start from the original rectangle, but the second has to beat the score that the
    // first may have raised.
    tryScale(frame, start, 1 + scaleStep, rect);
    tryScale(frame, start, 1 - scaleStep, rect);
  }
  return rect.score > acceptanceLevel(strictness, tcv::inSize(rect, frame.size()));
}

// A size that scores better is taken in part; the position that it found is not.
void MeanShiftModel::tryScale(const tcv::FourccBuffer& frame, const cv::Rect2d& start,
                              double factor, ScoredRect& rect) {
  const cv::Size2d size = start.size() * factor;
  if (size.width < minWidth) return;
  if (!prepare(frame, tcv::rectAround(tcv::centreOf(start), size * (1 + scaleMargin)), size)) {
    return;
  }

  cv::Point2d point = centreInSample(start);
  const double score = meanShiftIterate(point);
  if (score > rect.score) {
    // With a blend of 0.5, a width of 100 that loses to 110 becomes 105. Moving the corner by half
    // the growth, 2.5, keeps the centre that was found at the original size.
    const cv::Size2d blended = size * (1 - sizeBlend) + rect.size() * sizeBlend;
    const cv::Point2d grown(blended.width - rect.width, blended.height - rect.height);
    rect = ScoredRect(cv::Rect2d(rect.tl() - grown / 2, blended), score);
  }
}

double MeanShiftModel::meanShiftStep(cv::Rect2d& rect) {
  const cv::Point2d start = centreInSample(rect);
  cv::Point2d point = start;
  const double score = meanShiftIterate(point);
  // Only the movement is mapped back, so rounding the start to a sample pixel does not shift a
  // rectangle that stays put.
  rect.x += scaler.inverseScale.x * (point.x - start.x);
  rect.y += scaler.inverseScale.y * (point.y - start.y);
  return score;
}

// Returns the best similarity met on the way. `point` becomes the place where the window came to
// rest or, if it did not, the place of that similarity.
double MeanShiftModel::meanShiftIterate(cv::Point2d& point) {
  cv::Point2d exact = point;
  cv::Point centre = tcv::roundPoint(exact);
  double best = 0;
  point = {-1, -1};

  for (int i = 0; i < maxIterations; ++i) {
    modelKernel.computeHistogram(candidate, binIndex, centre, &patch);
    const double score = compare(model, candidate);
    if (score > best) {
      best = score;
      point = exact;
    }

    updateWeights();
    const cv::Point2d offset = centroidOffset();
    const cv::Point move = tcv::roundPoint(offset);
    // Another round would look at the same window. An offset of (0.3, -0.2) puts the result 0.9 to
    // the right of the centre and 0.6 above it.
    if (move == cv::Point()) {
      // Mean shift takes short steps, so the last one stands for more than its own length.
      point = cv::Point2d(centre) + 3 * offset;
      break;
    }
    // Histograms need a whole pixel, so the fraction is kept apart for the result.
    exact = cv::Point2d(centre) + offset;
    centre += move;
    if (!inSample(centre)) break;
  }
  return best;
}

void MeanShiftModel::updateWeights() {
  // Bins that do not occur in this window must read 0, not a weight left by the window before.
  weights.assign(candidate.binCount(), 0.0);
  const uint32_t* wanted = model.bins();
  const uint32_t* present = candidate.bins();
  // Visiting occupied bins alone avoids dividing by zero. A bin with 400 in the model and 100 here
  // weighs 2, and one that the model lacks weighs 0.
  candidate.forEachOccupiedBin(
      [&](int bin) { weights[bin] = std::sqrt(static_cast<double>(wanted[bin]) / present[bin]); });
}

// From the middle of the window to the centroid of its weighted pixels.
cv::Point2d MeanShiftModel::centroidOffset() const {
  double mass = 0;
  cv::Point2d moment;
  for (int y = 0; y < patch.rows; ++y) {
    const int16_t* bins = patch.ptr<int16_t>(y);
    const float* spatial = window.ptr<float>(y);
    for (int x = 0; x < patch.cols; ++x) {
      // A negative index has no entry in weights.
      if (bins[x] < 0) continue;
      const double weight = spatial[x] * weights[bins[x]];
      mass += weight;
      moment.x += weight * x;
      moment.y += weight * y;
    }
  }
  const double middle = (patch.rows - 0.5) / 2;
  return moment / tcv::atLeastEpsilon(mass) - cv::Point2d(middle, middle);
}

}  // namespace tolvane
