/*
 * Decides in two stages whether a target is too poor to track. The first resamples the target with
 * its surroundings to a small colour patch and measures colour spread, edges and likeness to the
 * neighbourhood; a target that stands out there is accepted at once. Otherwise corners are counted
 * in a gray patch of the target alone, and they decide together with the colour spread from the
 * first stage.
 */
#include "auto_target/bad_object.h"

#include <algorithm>
#include <cmath>

#include <opencv2/core.hpp>

#include "CompactHistogram.h"
#include "auto_target/boxes.h"
#include "auto_target/corners.h"
#include "search_region_scaler.h"
#include "tcv/core/geometry.h"
#include "tcv/fourcc/fourcc_resize.h"
#include "tcv/imgproc/color.h"
#include "tcv/imgproc/deriv.h"
#include "tcv/utils/align_rect.h"
#include "tcv/utils/template_size.h"

namespace tolvane {
namespace {

constexpr int kPatchSide = 64;
constexpr int kMinSurroundMargin = 32;  // frame pixels

// The defaults are those of a target too thin to show in its patch.
struct Appearance {
  // The fewer edges a target has, the less it may resemble its surroundings. At a similarity of
  // 0.8 an edge ratio of 0.15 passes, but 0.05 fails the second test.
  bool standsOut() const {
    if (edgeRatio < 0.2 && surroundSimilarity > 0.9) return false;
    if (edgeRatio < 0.08 && surroundSimilarity > 0.72) return false;
    return edgeRatio >= 0.01 || surroundSimilarity <= 0.65;
  }

  // Corners matter only for a middling colour spread. A ratio of 0.22 needs 10 corners and one of
  // 0.15 needs 15, while 0.25 passes without any and 0.05 fails whatever the count.
  bool isTextured() const {
    if (varianceRatio < 0.1 || (varianceRatio < 0.2 && cornerCount < 15)) return false;
    return varianceRatio >= 0.25 || cornerCount > 9;
  }

  double varianceRatio = 0;       // the share of pixels far from the mean colour
  double edgeRatio = 0;           // the share of pixels on a strong edge
  double surroundSimilarity = 1;  // 0 to 1
  int cornerCount = 0;
};

// The image must have pixels, since the count is divided by their number; the callers check the
// area first.
template <typename Pixel, typename Predicate>
double shareOfPixels(const cv::Mat& image, Predicate counts) {
  ptrdiff_t count = 0;
  for (int y = 0; y < image.rows; ++y) {
    count += std::count_if(image.ptr<Pixel>(y), image.ptr<Pixel>(y) + image.cols, counts);
  }
  return static_cast<double>(count) / static_cast<double>(image.total());
}

double getVarianceRatio(const cv::Mat& clrBGR, const cv::Rect& box) {
  cv::Rect widened;
  tcv::expandRectToEven(widened, box, clrBGR.cols, clrBGR.rows, 3);
  if (!tcv::hasArea(widened)) return 0;
  TCV_ASSERT(clrBGR.type() == CV_8UC3);
  const cv::Scalar mean = cv::mean(clrBGR(widened));
  return shareOfPixels<cv::Vec3b>(clrBGR(widened), [&](const cv::Vec3b& pixel) {
    return std::max({std::abs(pixel[0] - mean[0]), std::abs(pixel[1] - mean[1]),
                     std::abs(pixel[2] - mean[2])}) > 30;
  });
}

double getEdgeRatio(const cv::Mat& hsv) {
  using Gradients = cv::Vec<int16_t, 6>;
  cv::Mat gradients;
  tcv::Sobel3x3(hsv, gradients, CV_16S);
  // A pixel has six gradients, two for each HSV channel, and their absolute values are added up
  // before the comparison.
  return shareOfPixels<Gradients>(gradients, [](const Gradients& pixel) {
    int sum = 0;
    for (const int16_t gradient : pixel.val) sum += std::abs(gradient);
    return sum > 240;
  });
}

// How much the colours of the eight boxes around `box` resemble its own; 0 if too few can be seen.
double getSurroundSimilarity(const cv::Mat& hsv, const cv::Rect& box) {
  CompactHistogramParams params;
  params.options = CompactHistogramParams::kSmooth | CompactHistogramParams::kNormalizeToTotal;
  CompactHistogram targetHist;
  CompactHistogram neighbourHist;
  params.computeCompactHistogram(targetHist, hsv(box));

  const cv::Rect patch({}, hsv.size());
  // Steps of three quarters of a side let neighbours overlap the box slightly. For a 40 x 20 box
  // they are 30 and 15 if the patch has room, so a side neighbour shares 200 of its 800 pixels,
  // below the limit of 0.4.
  const int dx = std::min(hsv.cols / 2, 3 * box.width / 4);
  const int dy = std::min(hsv.rows / 2, 3 * box.height / 4);
  double totalWeight = 0;
  double weightedSum = 0;
  double highest = 0;
  for (int i = -1; i <= 1; ++i) {
    if (!patch.contains(tcv::centreOf(box) + cv::Point(0, i * dy))) continue;
    for (int j = -1; j <= 1; ++j) {
      const cv::Rect neighbour = tcv::clipRect(box + cv::Point(j * dx, i * dy), hsv.size());
      // Neighbours cut to less than half say too little. As the box has area, this also drops
      // empty ones, which would make the next line divide by zero.
      if (2 * neighbour.area() < box.area()) continue;
      const double overlap = tcv::intersectionArea(neighbour, box) / neighbour.area();
      if (overlap > 0.4) continue;  // which the box itself does
      params.computeCompactHistogram(neighbourHist, hsv(neighbour));
      const double similarity = compare(targetHist, neighbourHist);
      totalWeight += 1 - overlap;
      weightedSum += similarity * (1 - overlap);
      highest = std::max(highest, similarity);
    }
  }
  // A result of 0 makes standsOut true, so a target that leaves hardly any surroundings to compare
  // with is not rejected for it.
  if (totalWeight < 2.5) return 0;
  const double average = weightedSum / totalWeight;
  // When the neighbours are alike on the whole and one is nearly identical, that one counts for
  // more: an average of 0.8 and a highest of 0.9 give 0.835. With an average of 0.7 the result is
  // 0.73.
  const double averageShare = highest > 0.88 && average > 0.75 ? 0.65 : 0.85;
  return averageShare * average + (1 - averageShare) * highest;
}

Appearance measureColours(const tcv::FourccBuffer& frame, const cv::Rect2d& rect) {
  const int margin = std::max(kMinSurroundMargin, tcv::roundToInt((rect.width + rect.height) / 2));
  cv::Rect region;
  tcv::expandRectToEven(region, tcv::roundEdges(rect), frame.width, frame.height, margin);
  cv::Size patchSize;
  tcv::templateSize(patchSize, region.width, region.height, kPatchSide);
  SearchRegionScaler scaler(SearchRegionScaler::kColour);
  if (!scaler.setRegionWithSize(frame.size(), region, patchSize)) return {};
  cv::Mat patch;
  scaler.samplePatch(frame, patch);
  const cv::Rect box = tcv::clipRect(toPatchEdges(scaler, rect), patchSize);

  Appearance appearance;
  // Measured before the conversion, as it needs BGR, and before the area check, as widening may
  // give pixels to a box too thin to have its own. The other measures then keep their defaults.
  appearance.varianceRatio = getVarianceRatio(patch, box);
  if (!tcv::hasArea(box)) return appearance;
  tcv::cvtColor(patch, patch, tcv::kBgrToHsv);
  appearance.edgeRatio = getEdgeRatio(patch(box));
  appearance.surroundSimilarity = getSurroundSimilarity(patch, box);
  return appearance;
}

int countCorners(const tcv::FourccBuffer& frame, const cv::Rect& visible) {
  cv::Size patchSize;
  tcv::templateSize(patchSize, visible.width, visible.height, kPatchSide);
  if (patchSize.empty()) return 0;
  cv::Mat gray;
  tcv::resizeToGray(frame, visible, gray, patchSize, /*linear=*/0);
  return cv::countNonZero(markCorners(gray, 0.1));
}

}  // namespace

bool isBadObject(const tcv::FourccBuffer& frame, const cv::Rect2d& rect) {
  const cv::Rect visible = tcv::roundEdges(tcv::clipRect(rect, frame.size()));
  if (!tcv::hasArea(visible)) return false;
  Appearance appearance = measureColours(frame, rect);
  if (appearance.standsOut()) return false;
  // Left until now because it takes a second resampling, which a target that stands out does not
  // need.
  appearance.cornerCount = countCorners(frame, visible);
  return !appearance.isTextured();
}

}  // namespace tolvane
