#include "retriever.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <opencv2/imgproc.hpp>

#include "candidate_sampling.h"
#include "tcv/core/geometry.h"

namespace tolvane {
namespace {

constexpr double kMinThreshold = 0.4;
constexpr double kMaxThreshold = 0.75;
constexpr CandidateParams kWideSearch{10, 3, 20, 32.0, 0.5};
constexpr CandidateParams kNearSearch{1, 3, 15, 32.0, 0.65};

// While it lives, the search kernel stands in for the model's.
class KernelExchange {
 public:
  explicit KernelExchange(Retriever& owner) : owner_(owner) { exchange(); }
  KernelExchange(const KernelExchange&) = delete;
  KernelExchange& operator=(const KernelExchange&) = delete;
  ~KernelExchange() { exchange(); }

 private:
  void exchange() {
    std::swap(owner_.modelKernel, owner_.searchKernel);
    std::swap(owner_.modelKernel.total, owner_.searchKernel.total);  // each keeps its own
  }

  Retriever& owner_;
};

// With every frame lost the window grows toward most of the frame and drifts to the thumb's centre.
cv::Rect2d searchWindow(const cv::Rect2d& last, cv::Size thumbSize, cv::Size2d frameSize,
                        int strictness) {
  const double growth = std::min(0.075 + strictness / 15.0, 1.0);
  const double pull = std::clamp(0.05 * strictness, 0.0, 1.0);
  const cv::Point2d thumbCentre(thumbSize.width / 2.0, thumbSize.height / 2.0);
  const cv::Point2d centre = tcv::centreOf(last) * (1 - pull) + thumbCentre * pull;

  const double leastMargin = 0.005 * (frameSize.width + frameSize.height);
  const auto extent = [&](double side, double otherSide, double frameSide) {
    const double margin = std::max({side, 0.65 * otherSide, leastMargin});
    return side + margin + growth * std::max(0.95 * frameSide - margin, 4 * margin);
  };
  return tcv::rectAround(centre, {extent(last.width, last.height, frameSize.width),
                                  extent(last.height, last.width, frameSize.height)});
}

ScoredRect centredOn(cv::Point centre, cv::Size2d size, double score) {
  return ScoredRect(tcv::rectAround<double>(centre, size), score);
}

}  // namespace

Retriever::Retriever() { initSearchKernel(24, kDefaultSigma); }

void Retriever::initSearchKernel(int searchSize, double sigma) {
  searchKernel.init(searchSize, sigma);
  regionParams.options |= CompactHistogramParams::kNormalizeToTotal;
  regionParams.total = modelKernel.kernelSum;
}

bool Retriever::train(const tcv::FourccBuffer& frame, const cv::Rect2d& rect, double relativeSize) {
  if (!buildModel(frame, rect, relativeSize)) return false;
  const KernelExchange exchange(*this);
  threshold = acceptanceThreshold(frame.size(), rect);
  return true;
}

// A target that still looks like itself when missed by a third of its size can be asked for more.
double Retriever::acceptanceThreshold(cv::Size frameSize, const cv::Rect2d& rect) {
  double sum = 0;
  int count = 0;
  for (int i = -1; i <= 1; ++i) {
    for (int j = -1; j <= 1; ++j) {
      const cv::Rect2d neighbour = rect + cv::Point2d(i * rect.width / 3, j * rect.height / 3);
      if ((i == 0 && j == 0) || tcv::visibleFraction(neighbour, frameSize) < 0.75) continue;
      sum += similarity(neighbour);
      ++count;
    }
  }
  if (count < 4) return kMaxThreshold;
  const double likeness = std::min(sum / count * 1.081081081081081, 1.0);
  return std::max(kMaxThreshold * (likeness * likeness), kMinThreshold);
}

bool Retriever::redetect(const tcv::FourccBuffer& frame, cv::Size frameSize, ScoredRect& rect,
                         int strictness, const tcv::Vector<cv::Rect2d>& avoid) {
  const KernelExchange exchange(*this);
  const cv::Rect2d region = searchWindow(rect, frame.size(), frameSize, strictness);
  if (!backProjectRegion(frame, region, rect.size(), avoid)) return false;

  ScoredRect found(scaler.toSample(rect));
  if (!gridCandidates(candidates_, probabilitySums_, found.size(), kWideSearch)) return false;
  if (!testCandidates(found, candidates_)) return false;
  rect = ScoredRect(scaler.toFrame(found), found.score);
  return true;
}

bool Retriever::searchAround(const tcv::FourccBuffer& frame, ScoredRect& rect, double margin) {
  const KernelExchange exchange(*this);
  const cv::Rect2d region = tcv::inflate(rect, margin * rect.width, margin * rect.height);
  if (!backProjectRegion(frame, region, rect.size(), {})) return false;

  if (!sampleCandidates(candidates_, probabilitySums_, scaler.toSample(rect), kNearSearch)) {
    return false;
  }
  rect = ScoredRect(scaler.toFrame(candidates_.front()), candidates_.front().score);
  return true;
}

// Prepares the region and integrates how much more each sample's colour belongs to the target than
// to the region as a whole.
bool Retriever::backProjectRegion(const tcv::FourccBuffer& frame, const cv::Rect2d& region,
                                  cv::Size2d target, const tcv::Vector<cv::Rect2d>& avoid) {
  if (model.empty() || !prepare(frame, region, target)) return false;

  regionParams.computeCompactHistogram(background_, binIndex);
  CompactHistogramParams::computeBackProject(model, background_, binIndex, probability_);
  for (const cv::Rect2d& taken : avoid) {
    const cv::Rect area = tcv::roundEdges(tcv::clipRect(scaler.toSample(taken), binIndex.size()));
    if (tcv::hasArea(area)) probability_(area).setTo(0);
  }
  cv::integral(probability_, probabilitySums_, CV_32S);
  return true;
}

bool Retriever::testCandidates(ScoredRect& rect, const tcv::Vector<ScoredRect>& candidates) {
  if (!voteCandidates(rect, candidates)) return false;
  refineLocally(rect, 2, 0.05);

  if (tcv::inSize(rect, scaler.samplingSize)) return rect.score >= 0.5 * threshold;
  const double visible = tcv::visibleFraction(rect, scaler.samplingSize);
  return rect.score >= 0.5 * std::max(visible * threshold, 0.685);
}

// Takes the best candidate or the weighted mean of the good ones, whichever is more like the model.
bool Retriever::voteCandidates(ScoredRect& rect, const tcv::Vector<ScoredRect>& candidates) {
  ScoredRect best;
  double totalWeight = 0;
  cv::Point2d weightedCentres;
  for (const ScoredRect& voter : candidates) {
    const cv::Point centre = tcv::roundPoint(tcv::centreOf(voter));
    const double score = measureAt(centre);
    if (score > 0.35) {
      const double weight = std::exp(-8 * (1 - score));
      totalWeight += weight;
      weightedCentres += weight * cv::Point2d(centre);
    }
    if (score > best.score) best = ScoredRect(voter, score);
  }
  if (totalWeight < 0.001f) return false;

  const cv::Point mean = tcv::roundPoint(weightedCentres / totalWeight);
  const double meanScore = measureAt(mean);
  rect = best.score > meanScore ? best : centredOn(mean, rect.size(), meanScore);
  return true;
}

// Tries the places up to `radius` steps away. `step` is a share of the size, a sample at least.
void Retriever::refineLocally(ScoredRect& rect, int radius, double step) {
  const cv::Size2d stride = rect.size() * std::max(step, 1.0 / modelKernel.kernel.rows);
  const cv::Point2d centre = tcv::centreOf(rect);
  for (int i = -radius; i <= radius; ++i) {
    for (int j = -radius; j <= radius; ++j) {
      if (i == 0 && j == 0) continue;
      const cv::Point point =
          tcv::roundPoint(centre + cv::Point2d(i * stride.width, j * stride.height));
      const double score = measureAt(point);
      if (score > rect.score) rect = centredOn(point, rect.size(), score);
    }
  }
}

}  // namespace tolvane
