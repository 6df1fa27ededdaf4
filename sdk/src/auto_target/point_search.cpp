#include "auto_target/point_search.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include <opencv2/imgproc.hpp>

#include "auto_target/auto_target_model.h"
#include "auto_target/boxes.h"
#include "auto_target/corners.h"
#include "auto_target/otutils_clr.h"
#include "auto_target/verdict.h"
#include "otutils.h"
#include "search_region_scaler.h"
#include "tcv/core/geometry.h"
#include "tcv/imgproc/color.h"

namespace tolvane {
namespace {

// The mean side of each stage's patch. They make the cost independent of the frame's size.
constexpr int kCoarsePatchSide = 72;
constexpr int kScoringPatchSide = 48;
constexpr int kCornerPatchSide = 128;

constexpr int kCoarseIterations = 2;
constexpr int kSideFilterIterations = 3;
constexpr double kFrameMargin = 5;  // candidates keep this far from the frame's border
constexpr int kMinCornerCount = 10;
constexpr int kCornerSizeSteps = 4;

cv::Rect2d squareAround(cv::Point2d centre, double halfSide) {
  return {centre.x - halfSide, centre.y - halfSide, 2 * halfSide, 2 * halfSide};
}

// One search. Candidates are in frame pixels between the stages.
class PointSearch {
 public:
  PointSearch(const tcv::FourccBuffer& frame, cv::Point2d point) : frame_(frame), point_(point) {}

  bool findCandidates(int startSize, int minSize) {
    return searchNear(startSize, minSize) && searchWide() && score(near_, 0.75) &&
           score(wide_, 0.5);
  }

  Verdict verdict() const { return weighCandidates(near_, wide_); }
  std::optional<cv::Rect> scanCorners(cv::Size2d guess, bool allowGuess) const;

 private:
  bool searchNear(int startSize, int minSize);
  cv::Rect secondStartBox(int minSize) const;
  cv::Mat detailPrior(const cv::Mat& detail, const cv::Rect& box) const;
  bool searchWide();
  bool score(SearchCandidate& candidate, double margin);

  bool cutPatch(const cv::Rect2d& region, int side);
  cv::Rect squareAtPoint(int side) const;
  cv::Rect2d toFrame(const cv::Rect2d& box) const;
  int shorterFrameSide() const { return std::min(frame_.width, frame_.height); }

  const tcv::FourccBuffer& frame_;
  const cv::Point2d point_;
  SearchRegionScaler scaler_{SearchRegionScaler::kColour | SearchRegionScaler::kTemplateSize};
  cv::Mat patch_;
  AutoTargetModel model_;
  SearchCandidate near_;
  SearchCandidate wide_;
};

bool PointSearch::cutPatch(const cv::Rect2d& region, int side) {
  if (!scaler_.setRegion(frame_.size(), region, side)) return false;
  scaler_.samplePatch(frame_, patch_);
  cv::Mat hsv;
  tcv::cvtColor(patch_, hsv, tcv::kBgrToHsv);
  model_.setImages(hsv, patch_);
  return true;
}

// In patch pixels, with an even side.
cv::Rect PointSearch::squareAtPoint(int side) const {
  const cv::Point centre = tcv::roundPoint(scaler_.toSample(point_));
  return tcv::inflate(cv::Rect(centre, cv::Size()), side / 2, side / 2);
}

cv::Rect2d PointSearch::toFrame(const cv::Rect2d& box) const {
  const cv::Rect2d rect = scaler_.toFrame(box);
  const auto keepOffBorder = [](double start, double length, double limit) {
    const double first = std::min(std::max(start, kFrameMargin), limit);
    const double last = std::min(start + length, limit - kFrameMargin);
    return std::pair(first, std::max(last - first, 0.0));
  };
  const auto [x, width] = keepOffBorder(rect.x, rect.width, frame_.width);
  const auto [y, height] = keepOffBorder(rect.y, rect.height, frame_.height);
  return {x, y, width, height};
}

// Two passes in the patch around the point: the first is led by fine detail alone, the second also
// by the colours that the first has found.
bool PointSearch::searchNear(int startSize, int minSize) {
  if (!cutPatch(squareAround(point_, 3.0 * startSize), kCoarsePatchSide)) return false;
  const cv::Rect startBox =
      squareAtPoint(tcv::roundToInt(startSize * (scaler_.scale.x + scaler_.scale.y) / 2));
  if (!tcv::hasArea(startBox)) return false;
  const cv::Mat detail =
      compareDiff(patch_, smoothBySideFilter(patch_, startBox.width / 2, kSideFilterIterations));

  const auto runPass = [&](const cv::Rect& box, int pass) {
    const bool fitted = model_.coarseSearch(near_, box, pass, kCoarseIterations);
    near_.rect = toFrame(fitted ? near_.rect : cv::Rect2d(box));
  };
  model_.colourMask = detailPrior(detail, startBox);
  runPass(startBox, 0);

  const cv::Rect box = secondStartBox(minSize);
  model_.computeColorMask(box);
  if (!model_.colourMask.empty()) addWeighted_8u(model_.colourMask, detailPrior(detail, box), 0.5);
  runPass(box, 1);
  return true;
}

// Half-way between the first pass's result and a square on the point.
cv::Rect PointSearch::secondStartBox(int minSize) const {
  const double sizes = minSize + (near_.rect.width + near_.rect.height) / 2;
  const cv::Rect square =
      squareAtPoint(tcv::roundToInt(sizes * (scaler_.scale.x + scaler_.scale.y) / 4));
  const cv::Rect average = averageBox(toPatchEdges(scaler_, near_.rect), square);
  return tcv::inSize(average, patch_.size()) ? average : square;
}

// Bright where the patch is as rough, or as smooth, as it is in the box.
cv::Mat PointSearch::detailPrior(const cv::Mat& detail, const cv::Rect& box) const {
  const cv::Rect probe = tcv::clipRect(tcv::inflate(box, 2, 2), detail.size());
  if (tcv::hasArea(probe) && cv::mean(detail(probe))[0] >= 55) return detail;
  cv::Mat smoothness;
  cv::bitwise_not(detail, smoothness);
  return smoothness;
}

// Lets the near candidate grow in a patch nearly as large as the frame's shorter side.
bool PointSearch::searchWide() {
  const int halfSide = tcv::truncToInt(0.475 * shorterFrameSide());
  if (!cutPatch(squareAround(tcv::centreOf(near_.rect), halfSide), kCoarsePatchSide)) return false;
  const cv::Rect box = toPatchEdges(scaler_, near_.rect);
  model_.computeColorMask(box);
  // The near candidate stands as it is: in this coarse patch it may be less than a pixel.
  const bool fitted = model_.coarseSearch(wide_, box, 2, kCoarseIterations);
  wide_.rect = fitted ? toFrame(wide_.rect) : near_.rect;
  return true;
}

// `margin` is the share of the candidate's size that the patch adds on every side.
bool PointSearch::score(SearchCandidate& candidate, double margin) {
  const cv::Rect2d& rect = candidate.rect;
  if (!cutPatch(tcv::padRect(rect, 2 * margin), kScoringPatchSide)) return false;
  const cv::Rect box = toPatchEdges(scaler_, rect);
  model_.computeColorMask(box);
  model_.sizeSearch(candidate, box);
  return true;
}

// Of the sizes from the guess to the near candidate's, takes the one densest in corners.
std::optional<cv::Rect> PointSearch::scanCorners(cv::Size2d guess, bool allowGuess) const {
  const cv::Size2d nearSize = near_.rect.size();
  const auto shorterSide = [](cv::Size2d size) {
    return tcv::roundToInt(std::min(size.width, size.height));
  };
  const int halfSide = std::min((shorterSide(guess) + shorterSide(nearSize)) / 2,
                                tcv::truncToInt(0.3 * shorterFrameSide()));
  SearchRegionScaler scaler(SearchRegionScaler::kNearestGray | SearchRegionScaler::kTemplateSize);
  if (!scaler.setRegion(frame_.size(), squareAround(point_, halfSide), kCornerPatchSide)) {
    return std::nullopt;
  }
  cv::Mat gray;
  scaler.samplePatch(frame_, gray);
  cv::Mat cornerCounts;
  cv::integral(markCorners(gray, 0.06), cornerCounts, CV_32S);
  if (!allowGuess && integralSum(cornerCounts, {{}, gray.size()}) < kMinCornerCount) {
    return std::nullopt;
  }

  const cv::Point centre = tcv::roundPoint(scaler.toSample(point_));
  std::optional<cv::Size2d> best;
  if (allowGuess) best = guess;
  double bestDensity = 0;
  for (int step = 0; step <= kCornerSizeSteps; ++step) {
    const double t = static_cast<double>(step) / kCornerSizeSteps;
    const cv::Size2d size = nearSize * t + guess * (1 - t);
    const cv::Rect window = tcv::rectAround(
        centre, tcv::roundSize({size.width * scaler.scale.x, size.height * scaler.scale.y}));
    if (!tcv::hasArea(window) || !tcv::inSize(window, gray.size())) continue;
    const double density = integralSum(cornerCounts, window) *
                           std::sqrt(window.area() + 0.05 * gray.cols * gray.rows) / window.area();
    if (density > bestDensity) {
      bestDensity = density;
      best = size;
    }
  }
  if (!best) return std::nullopt;

  const cv::Rect box = tcv::roundEdges(tcv::rectAroundWhole(point_, tcv::roundSize(*best)));
  return tcv::roundEdges(tcv::clipRect(rectAroundPoint(box, point_), frame_.size()));
}

}  // namespace

bool searchTargetAtPoint(AutoTargetParams& params, const tcv::FourccBuffer& frame, cv::Rect2d& rect,
                         bool allowGuess) {
  // A point outside the frame or a size beyond it would ask for kernels of any size.
  const cv::Point2d point = tcv::centreOf(rect);
  if (!tcv::inSize(cv::Rect2d(point, cv::Size2d()), frame.size())) return false;
  const int sizeLimit = std::min(frame.width, frame.height);
  const int minSize = std::min(params.minSize, sizeLimit);
  int startSize = minSize;
  if (rect.width != 0 && rect.height != 0) {
    const double meanSide = (rect.width + rect.height) / 2;
    startSize = std::min(tcv::truncToInt((minSize + meanSide) / 2), sizeLimit);
  }

  PointSearch search(frame, point);
  if (!search.findCandidates(startSize, minSize)) return false;
  const Verdict verdict = search.verdict();
  if (!verdict.confident) params.confident = false;
  std::optional<cv::Rect> box;
  if (verdict.sizeGuess) box = search.scanCorners(*verdict.sizeGuess, allowGuess);
  if (!box) box = verdict.box;
  if (box) rect = rectAroundPoint(*box, point);
  return box.has_value();
}

}  // namespace tolvane
