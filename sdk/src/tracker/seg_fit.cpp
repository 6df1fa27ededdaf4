// What SegModel derives from its probability map: where the target is, and how large.
#include <algorithm>

#include "candidate_sampling.h"
#include "otutils.h"
#include "tcv/base/error.h"
#include "tcv/core/geometry.h"
#include "tracker/seg.h"

namespace tolvane {
namespace {

constexpr int kDensityWeightBits = 20;
constexpr int kMaxRecentreMoves = 10;
constexpr int kMaxFitPasses = 5;
constexpr int kMinFitSide = 10;

// The step from the window's centre to its centre of mass; none when it holds no mass.
cv::Point stepToMass(const cv::Mat& map, const cv::Rect& window) {
  int64_t mass = 0;
  int64_t momentX = 0;
  int64_t momentY = 0;
  for (int y = 0; y < window.height; ++y) {
    const uint8_t* row = map.ptr(window.y + y) + window.x;
    uint32_t rowMass = 0;
    uint32_t rowMoment = 0;
    for (int x = 0; x < window.width; ++x) {
      rowMass += row[x];
      rowMoment += static_cast<uint32_t>(x) * row[x];
    }
    mass += rowMass;
    momentX += rowMoment;
    momentY += int64_t{y} * rowMass;
  }
  if (mass == 0) return {};
  return tcv::roundPoint({static_cast<double>(momentX) / mass - (window.width - 1) / 2.0,
                          static_cast<double>(momentY) / mass - (window.height - 1) / 2.0});
}

// A weak contrast needs a very sure mask; a huge one only says that the surroundings are flat.
bool isContrastTrusted(double contrast, double meanProb) {
  if (contrast > 20) return false;
  return contrast > 2 || (contrast > 1.9 && meanProb > 235) || (contrast > 1.8 && meanProb > 240);
}

}  // namespace

bool SegModel::segCandidates(tcv::Vector<ScoredRect>& out, const cv::Rect2d& rect, int maxCount,
                             int stepDivisor) const {
  return sampleCandidates(out, iprop_, rect, {maxCount, stepDivisor, 15, 32.0, 0.65});
}

double SegModel::meanOver(const cv::Rect& box) const {
  return tcv::hasArea(box) ? static_cast<double>(integralSum(iprop_, box)) / box.area() : 0;
}

double SegModel::meanProbAt(const cv::Rect2d& rect) const {
  return meanOver(tcv::roundEdges(tcv::clipRect(rect, prop_.size())));
}

double SegModel::contrastAt(const cv::Rect2d& rect) const {
  return roiContrast(prop_, iprop_, tcv::roundEdges(rect));
}

cv::Mat SegModel::densityMap(int w, int h) {
  if (w < 1 || h < 1 || w > prop_.cols || h > prop_.rows) return {};

  const cv::Rect middle = tcv::rectAround<int>({0, 0}, {w, h});
  const cv::Rect boxes[] = {tcv::inflate(middle, -(w / 10), -(h / 10)), middle,
                            tcv::inflate(middle, w / 10, h / 10)};
  uint32_t weights[std::size(boxes)];
  for (size_t k = 0; k < std::size(boxes); ++k) {
    const int area = boxes[k].area();
    TCV_ASSERT(area > 0);
    weights[k] = (1 << kDensityWeightBits) / (area + 2 * std::max(area, middle.area()));
  }

  const int cols = prop_.cols;
  density_.create(prop_.size(), CV_8U);
  for (int y = 0; y < prop_.rows; ++y) {
    densityRow_.assign(cols, 0);
    for (size_t k = 0; k < std::size(boxes); ++k) addBoxSums(y, boxes[k], weights[k]);
    // Each weight is at most a third of its box's reciprocal area, so the sum fits a byte.
    const uint32_t* sums = densityRow_.data();
    uint8_t* out = density_.ptr(y);
    for (int x = 0; x < cols; ++x) out[x] = static_cast<uint8_t>(sums[x] >> kDensityWeightBits);
  }
  return density_;
}

// Adds to every entry of densityRow_ the weighted sum over the box that lies at `offsets` from that
// pixel of row `y`. Repeating the ends of the band's running sums clips the boxes to the map.
void SegModel::addBoxSums(int y, const cv::Rect& offsets, uint32_t weight) {
  const int cols = prop_.cols;
  const uint32_t* above = iprop_.ptr<uint32_t>(std::max(y + offsets.y, 0));
  const uint32_t* below = iprop_.ptr<uint32_t>(std::min(y + offsets.br().y, prop_.rows));

  const int boxWidth = offsets.width;
  bandSums_.resize(std::max<size_t>(bandSums_.size(), cols + boxWidth));
  uint32_t* const padded = bandSums_.data();
  uint32_t* const band = padded - offsets.x;
  std::fill(padded, band, 0);
  for (int x = 0; x <= cols; ++x) band[x] = below[x] - above[x];
  std::fill(band + cols + 1, padded + cols + boxWidth, band[cols]);

  uint32_t* sums = densityRow_.data();
  for (int x = 0; x < cols; ++x) sums[x] += (padded[x + boxWidth] - padded[x]) * weight;
}

double SegModel::recentre(cv::Rect2d& rect) {
  const cv::Rect box = tcv::roundEdges(rect);
  cv::Rect window = tcv::clipRect(box, prop_.size());
  shift_ = {};
  if (!tcv::hasArea(window)) return 0;

  for (int move = 0; move < kMaxRecentreMoves; ++move) {
    const cv::Point wanted = window.tl() + stepToMass(prop_, window);
    const cv::Point corner(std::clamp(wanted.x, 0, prop_.cols - window.width),
                           std::clamp(wanted.y, 0, prop_.rows - window.height));
    if (corner == window.tl()) break;
    window = {corner, window.size()};
  }
  // The centre's displacement, allowing for what the map clipped off, whose half is whole. Unlike a
  // whole half in the step to the mass, it cannot carry the rect away: it is not 0 only while the
  // box overhangs the map, and then it is off by at most half a pixel.
  const cv::Point clipped((window.width - box.width) / 2, (window.height - box.height) / 2);
  shift_ = cv::Point2d(window.tl() - box.tl() + clipped);
  rect += shift_;
  return contrastAt(rect);
}

bool SegModel::adjustSize(cv::Rect2d& rect, double contrast) const {
  if (!isContrastTrusted(contrast, meanProb_)) return false;
  TCV_ASSERT(!prop_.empty());

  const double low = std::max(0.65 * meanOver({{}, prop_.size()}) + 5, 14.0);
  const cv::Rect start = tcv::clipRect(tcv::roundEdges(rect), prop_.size());
  cv::Rect box = start;
  bool moved = false;
  for (int pass = 0; pass < kMaxFitPasses && fitEdges(box, low); ++pass) {
    moved = true;
    if (std::min(box.width, box.height) < kMinFitSide) break;
  }
  if (!moved || !tcv::hasArea(box)) return false;

  const cv::Rect2d clipped = tcv::clipRect(rect, prop_.size());
  if (box.x != start.x) rect.x += box.x - clipped.x;
  if (box.y != start.y) rect.y += box.y - clipped.y;
  const double widthChange = box.width != start.width ? box.width - clipped.width : 0;
  const double heightChange = box.height != start.height ? box.height - clipped.height : 0;
  const double sides = rect.width + rect.height;
  const double factor = (sides + heightChange + widthChange) / sides;
  rect.width *= factor;
  rect.height *= factor;
  return true;
}

// Moves each edge by a pixel: inward if the outermost line is faint, outward if it is bright.
// Returns whether any moved.
bool SegModel::fitEdges(cv::Rect& box, double low) const {
  constexpr double kHigh = 160;
  bool moved = false;
  const auto growth = [&](const cv::Rect& line, bool hasRoom) {
    if (!tcv::hasArea(box)) return 0;
    const double mean = meanOver(line);
    const int pixels = mean < low ? -1 : (hasRoom && mean > kHigh) ? 1 : 0;
    moved |= pixels != 0;
    return pixels;
  };

  if (box.y >= 1) {
    const int pixels = growth({box.x, box.y, box.width, 1}, true);
    box.y -= pixels;
    box.height += pixels;
  }
  box.height += growth({box.x, box.br().y - 1, box.width, 1}, box.br().y < prop_.rows - 1);
  if (box.x >= 1) {
    const int pixels = growth({box.x, box.y, 1, box.height}, true);
    box.x -= pixels;
    box.width += pixels;
  }
  box.width += growth({box.br().x - 1, box.y, 1, box.height}, box.br().x < prop_.cols - 1);
  return moved;
}

}  // namespace tolvane
