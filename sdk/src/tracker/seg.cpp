/*
 * Separates a target from its background by colour. Foreground and background histograms are
 * back-projected into a probability map, which a colour model may sharpen; the map and its
 * integral image then serve to threshold a mask and to measure how well a rectangle is filled. The
 * mask feeds back into learning, as update can take its complement as the background. A map must
 * therefore be computed before a rectangle is evaluated, and a mask of the same size must exist
 * before an update without full background.
 */
#include "tracker/seg.h"

#include <algorithm>

#include <opencv2/imgproc.hpp>

#include "otutils.h"
#include "tcv/base/error.h"
#include "tcv/core/geometry.h"

namespace tolvane {
namespace {

constexpr size_t kMinSamplePixels = 50;
constexpr int kForegroundBlendShift = 5;
constexpr int kBackgroundBlendShift = 3;

int sumOver(const cv::Mat& map, const cv::Rect& box) {
  int sum = 0;
  for (int y = box.y; y < box.br().y; ++y) {
    const uint8_t* row = map.ptr(y) + box.x;
    for (int x = 0; x < box.width; ++x) sum += row[x];
  }
  return sum;
}

struct SplitMeans {
  double inside;
  double outside;
};

SplitMeans splitMeans(int boxSum, int boxArea, int mapSum, int mapArea) {
  return {static_cast<double>(boxSum) / std::max(boxArea, 1),
          static_cast<double>(mapSum - boxSum) / std::max(mapArea - boxArea, 1)};
}

// From 0 to 1: how much brighter the map is in and just around the rectangle than elsewhere.
double probContrast(const cv::Mat& map, const cv::Rect2d& rect) {
  const cv::Rect whole({}, map.size());
  const cv::Rect box = tcv::roundEdges(tcv::clipRect(tcv::padRect(rect, 0.25), map.size()));
  const SplitMeans mean =
      splitMeans(sumOver(map, box), box.area(), sumOver(map, whole), whole.area());
  // A difference of up to 25 counts as none: means of 150 and 50 give 75 / 255, about 0.29.
  return std::max(mean.inside - mean.outside - 25, 0.0) / 255;
}

}  // namespace

SegModel::SegModel() { init(16, 0.75); }

void SegModel::init(int numSamples, double sigma) {
  lwh_.init(numSamples, sigma);
  // Back projection needs two histograms of the same mass.
  bgParams_.options |= CompactHistogramParams::kNormalizeToTotal;
  // The mass is known only after lwh_.init, so this must come second.
  bgParams_.total = lwh_.kernelSum;
}

void SegModel::shareHistograms(const CompactHistogram& foreground,
                               const CompactHistogram& background) {
  fgHist_ = foreground;
  bgHist_ = background;
}

bool SegModel::train(const cv::Mat& imBGR, const cv::Mat& binIdx, const cv::Rect2d& rect) {
  const auto box = boxInImage(rect, binIdx.size());
  if (!box) return false;

  maskOutside(*box, binIdx.size());
  measureHistograms(binIdx, rect, fgHist_, bgHist_);
  colorModel_.train(imBGR, rect, backgroundMask_);
  coverage_ = meanProb_ = 0;
  // The empty rectangle leaves the colour names out of this map. If no map can be made, training
  // still succeeds, with a coverage of zero.
  if (calcProbability(imBGR, binIdx, {})) segmentRect(rect);
  trainCoverage_ = coverage_;
  return true;
}

bool SegModel::update(const cv::Mat& imBGR, const cv::Mat& binIdx, const cv::Rect2d& rect,
                      bool fullBackground) {
  const auto box = boxInImage(rect, binIdx.size());
  if (!isTrained() || !box) return false;

  if (fullBackground) {
    maskOutside(*box, binIdx.size());
  } else {
    if (mask_.size() != binIdx.size()) return false;
    // Here pixels inside the rectangle that the last segmentation rejected also count as
    // background, unlike with maskOutside, which spares the whole box.
    cv::bitwise_not(mask_, backgroundMask_);
  }
  // The new histograms go into buffers of their own because the learnt ones are still needed for
  // blending.
  measureHistograms(binIdx, rect, newFgHist_, newBgHist_);
  blend(newFgHist_, fgHist_, kForegroundBlendShift);
  blend(newBgHist_, bgHist_, kBackgroundBlendShift);
  colorModel_.update(imBGR, rect, backgroundMask_);
  return true;
}

void SegModel::maskOutside(const cv::Rect& box, cv::Size size) {
  backgroundMask_.create(size, CV_8U);
  std::fill_n(backgroundMask_.data, size.area(), 1);
  for (int y = box.y; y < box.br().y; ++y) std::fill_n(backgroundMask_.ptr(y, box.x), box.width, 0);
}

void SegModel::measureHistograms(const cv::Mat& binIdx, const cv::Rect2d& rect,
                                 CompactHistogram& foreground, CompactHistogram& background) {
  lwh_.computeHistogram(foreground, binIdx, tcv::roundPoint(tcv::centreOf(rect)));
  bgParams_.computeCompactHistogram(background, binIdx, backgroundMask_);
}

bool SegModel::calcProbability(const cv::Mat& imBGR, const cv::Mat& binIdx,
                               const cv::Rect2d& rect) {
  if (!isTrained() || binIdx.total() < kMinSamplePixels) return false;

  CompactHistogramParams::computeBackProject(fgHist_, bgHist_, binIdx, prop_);
  if (tcv::hasArea(rect)) mixInColourNames(imBGR, rect);
  // The integral must be taken after the mixing, or the sums in segmentRect would not match the
  // map it thresholds.
  cv::integral(prop_, iprop_, CV_32S);
  TCV_ASSERT(iprop_.isContinuous());
  return true;
}

// The back projection is the finer of the two maps, so it is favoured where it is the clearer one.
void SegModel::mixInColourNames(const cv::Mat& imBGR, const cv::Rect2d& rect) {
  // Without a colour-name map the back projection stands alone.
  if (!im2prop(colorModel_, imBGR)) return;
  const double fine = probContrast(prop_, rect);
  const double coarse = probContrast(colorModel_.prob(), rect);
  const double total = fine + coarse + (fine > coarse ? 0.5 : 0);
  // Contrasts of 0.3 fine and 0.2 coarse give the coarse map 0.2 / 1.0 = 0.2; the other way round
  // it gets 0.3 / 0.5 = 0.6. The floor of 0.5 keeps a faint contrast from taking over: 0 and 0.1
  // give 0.2, not 1.
  addWeighted_8u(prop_, colorModel_.prob(), coarse / std::max(total, 0.5));
}

bool SegModel::evaluate(const cv::Rect2d& rect) {
  // Cleared first, so a refused rectangle does not keep the values of the last one.
  coverage_ = meanProb_ = 0;
  const cv::Rect box = tcv::roundEdges(rect);
  // The rectangle may cross the border as long as its centre is on the map; segmentRect clips it.
  if (!tcv::hasArea(box) || !cv::Rect({}, prop_.size()).contains(tcv::centreOf(box))) return false;
  segmentRect(rect);
  return true;
}

bool SegModel::evaluateRegion(const cv::Mat& imBGR, const cv::Mat& binIdx, const cv::Rect2d& rect) {
  // If no map can be made, coverage and mean keep their earlier values, as evaluate is not
  // reached.
  return calcProbability(imBGR, binIdx, {}) && evaluate(rect);
}

void SegModel::segmentRect(const cv::Rect2d& rect) {
  const cv::Rect whole({}, prop_.size());
  const cv::Rect box = tcv::roundEdges(tcv::clipRect(rect, prop_.size()));
  const SplitMeans mean =
      splitMeans(integralSum(iprop_, box), box.area(), integralSum(iprop_, whole), whole.area());
  // The level lies nearer the inside mean: 200 inside and 40 outside give 160. Means of 255 and
  // 100 would give 216, which is held to 180.
  const auto level = static_cast<uint8_t>(
      std::clamp(tcv::roundToInt(0.25 * mean.outside + 0.75 * mean.inside), 130, 180));
  threshold_ = level;

  mask_.create(prop_.size(), CV_8U);
  std::fill_n(mask_.data, whole.area(), 0);
  // The mask reaches into a margin around the rectangle, but the counts below use the rectangle
  // alone.
  const cv::Rect zone = tcv::clipRect(tcv::roundEdges(tcv::padRect(rect, 0.25)), prop_.size());
  for (int y = zone.y; y < zone.br().y; ++y) {
    const uint8_t* probability = prop_.ptr(y) + zone.x;
    uint8_t* mask = mask_.ptr(y) + zone.x;
    for (int x = 0; x < zone.width; ++x) mask[x] = probability[x] > level ? 255 : 0;
  }

  int count = 0;
  int sum = 0;
  for (int y = box.y; y < box.br().y; ++y) {
    const uint8_t* probability = prop_.ptr(y) + box.x;
    const uint8_t* mask = mask_.ptr(y) + box.x;
    for (int x = 0; x < box.width; ++x) {
      // The mask is 0 or 255, so the bit operations count and sum without a branch.
      count += mask[x] & 1;
      sum += mask[x] & probability[x];
    }
  }
  // In a box of 400 pixels, 20 marked ones that sum to 4000 give a coverage of 0.05 and a mean of
  // 4000 / 100 = 40 instead of 200.
  coverage_ = static_cast<double>(count) / std::max(box.area(), 1);
  // With this floor a few bright pixels do not make a sure target.
  meanProb_ = static_cast<double>(sum) / std::max({count, box.area() / 4, 1});
}

}  // namespace tolvane
