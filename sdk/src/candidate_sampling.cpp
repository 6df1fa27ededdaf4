/*
 * Finds the places in an integral image where a window of a given size has a high mean. A grid of
 * windows is scored, and the best are taken in turn while their near neighbours are dropped. One
 * search ranks by the mean alone; the other favours places near a given rectangle and lets that
 * rectangle compete. Both hand back means as scores, and leave `out` as it was when they return
 * false.
 */
#include "candidate_sampling.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "otutils.h"
#include "tcv/core/geometry.h"

namespace tolvane {
namespace {

struct Cell {
  cv::Point corner;
  double mean;
  double score;
};

// The windows' places along one axis of the image.
struct GridAxis {
  // The initialisers depend on the order in which the members are declared: `step` needs `side`,
  // and `count` needs `step`. With an extent of 100, a side of 20, a stepDivisor of 4 and minSteps
  // of 50, the step is 5 and the count 16. A window larger than the image still gets one place,
  // which length() cuts to the image.
  GridAxis(int imageSide, double windowSide, const CandidateParams& params)
      : extent(imageSide),
        side(tcv::roundToInt(windowSide)),
        step(std::max({side / params.stepDivisor, 2, extent / params.minSteps})),
        count(std::max(tcv::roundToInt((extent - windowSide) / step), 1)) {}

  int length(int i) const { return std::min(extent - i * step, side); }
  // A narrow window at the image's end is made to score lower.
  int divisor(int i) const { return i == count - 1 ? std::max(length(i), 10) : side; }

  int extent;
  int side;
  int step;
  int count;
};

// The windows that reach the least mean, scored by score(corner, mean).
template <typename Score>
tcv::Vector<Cell> scanGrid(const cv::Mat& integral, cv::Size2d size, const CandidateParams& params,
                           Score score) {
  tcv::Vector<Cell> cells;
  const cv::Size imageSize = integralImageSize(integral);
  if (imageSize.empty() || tcv::roundSize(size).empty()) return cells;

  const GridAxis columns(imageSize.width, size.width, params);
  const GridAxis rows(imageSize.height, size.height, params);
  cells.reserve(static_cast<size_t>(columns.count) * rows.count);
  for (int j = 0; j < rows.count; ++j) {
    for (int i = 0; i < columns.count; ++i) {
      const cv::Rect window(i * columns.step, j * rows.step, columns.length(i), rows.length(j));
      const double area = static_cast<double>(columns.divisor(i)) * rows.divisor(j);
      const double mean = static_cast<float>(integralSum(integral, window) / area);
      if (mean >= params.minMean) cells.push_back({window.tl(), mean, score(window.tl(), mean)});
    }
  }
  return cells;
}

// Equal scores go in the order of the grid, so that the result is the same on every platform.
bool ranksHigher(const Cell& a, const Cell& b) {
  // The scores are swapped between the two sides, so a higher score compares as less and
  // min_element finds the best cell.
  return std::tie(b.score, a.corner.y, a.corner.x) < std::tie(a.score, b.corner.y, b.corner.x);
}

bool selectBest(tcv::Vector<Cell> cells, cv::Size2d size, const CandidateParams& params,
                tcv::Vector<ScoredRect>& out) {
  if (cells.empty() || params.maxCount < 1) return false;
  const double best = std::min_element(cells.begin(), cells.end(), ranksHigher)->score;
  const auto discard = [&cells](auto predicate) {
    cells.erase(std::remove_if(cells.begin(), cells.end(), predicate), cells.end());
  };
  // With a relThreshold of 0.5 and a best score of 40, a cell at 20 goes and one at 21 stays. A
  // best score of 0 leaves no cell.
  discard([&](const Cell& cell) { return !(cell.score > params.relThreshold * best); });
  if (cells.empty()) return false;

  out.clear();
  while (!cells.empty() && static_cast<int>(out.size()) < params.maxCount) {
    // This has to be a copy, as the discard below erases the cell itself. That erasure also
    // shortens the list on each pass, so the loop ends.
    const Cell taken = *std::min_element(cells.begin(), cells.end(), ranksHigher);
    out.emplace_back(cv::Rect2d(taken.corner, size), taken.mean);
    discard([&](const Cell& cell) {
      const cv::Point apart = cell.corner - taken.corner;
      // Both offsets must be small for a cell to go: beside a taken 100x50 window, one 79 pixels
      // to the right is dropped and one 80 pixels away stays.
      return std::abs(apart.x) / size.width < 0.8 && std::abs(apart.y) / size.height < 0.8;
    });
  }
  return true;
}

}  // namespace

bool gridCandidates(tcv::Vector<ScoredRect>& out, const cv::Mat& integral, cv::Size2d size,
                    const CandidateParams& params) {
  const auto byMean = [](cv::Point, double mean) { return mean; };
  return selectBest(scanGrid(integral, size, params, byMean), size, params, out);
}

bool sampleCandidates(tcv::Vector<ScoredRect>& out, const cv::Mat& integral, const cv::Rect2d& rect,
                      const CandidateParams& params) {
  const cv::Rect image({}, integralImageSize(integral));
  if (image.area() < 50 || !image.contains(tcv::roundPoint(tcv::centreOf(rect)))) return false;

  const auto byMeanAndNearness = [&rect](cv::Point corner, double mean) {
    const double distance =
        std::abs(corner.y - rect.y) / rect.height + std::abs(corner.x - rect.x) / rect.width;
    // A corner one width and one height away has a distance of 2 and keeps about 0.78 of its mean.
    return mean * std::exp(-distance * distance / 16);
  };
  if (!selectBest(scanGrid(integral, rect.size(), params, byMeanAndNearness), rect.size(), params,
                  out)) {
    return false;
  }

  const cv::Rect own = tcv::roundEdges(tcv::clipRect(rect, image.size()));
  // The divisor of at least 100 holds down a rectangle with few pixels in the image: 50 pixels
  // that sum to 5000 give 50, not 100.
  const int ownMean = integralSum(integral, own) / std::max(own.area(), 100);
  const auto weaker = std::find_if(out.begin(), out.end(),
                                   [&](const ScoredRect& found) { return found.score < ownMean; });
  // With an own mean of 60, results of 80, 50 and 40 become 80, 60 and 40.
  if (weaker != out.end()) *weaker = ScoredRect(rect, ownMean);
  return true;
}

}  // namespace tolvane
