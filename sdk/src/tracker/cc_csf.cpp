/*
 * Builds the tracker's features from a gray plane and two colour-name planes, and refines its
 * response with a segmentation map. `init` picks the two channels and trains the model; later
 * extractions reuse that pick. `merge` needs a response and the patch it came from, and leaves its
 * result in `merged_`, which detectMerged then searches. The last patch ties these steps together,
 * since it turns map and peak positions into frame positions.
 */
#include "tracker/cc_csf.h"

#include <iterator>

#include <opencv2/core.hpp>

#include "otutils.h"
#include "region_mapping.h"
#include "tcv/base/error.h"
#include "tcv/core/arithm.h"
#include "tcv/core/geometry.h"
#include "tcv/imgproc/color.h"
#include "tcv/imgproc/resize.h"

namespace tolvane {
namespace {

constexpr int kChannelsInUse = 2;
constexpr double kMinMapCoverage = 0.55;
constexpr double kMapWeight = 0.25;
// Being positive, it makes computePSR leave out the wider window around the peak and put a floor
// under the spread.
constexpr double kMergedPsrScale = 4.0;
constexpr int kTileGap = 2;

}  // namespace

bool CsfTracker::init(const tcv::FourccBuffer& frame, const cv::Rect2d& rect, double a) {
  setUpTemplate(a);
  if (!extractFeatures(frame, rect, true, true)) return false;
  trainModel(FilterMode::kGaussianKernel);
  return true;
}

bool CsfTracker::extractFeatures(const tcv::FourccBuffer& frame, const cv::Rect2d& rect,
                                 bool randomFill, bool chooseChannels) {
  // The first plane is gray whatever keepColour_ says.
  if (!cutPatch(frame, rect, false, randomFill)) return false;
  // Has to follow cutPatch, whose colour patch it reads, and precede im2cn, which uses the chosen
  // channels. On other calls the choice stands, so the planes keep the meaning they had when the
  // model was trained.
  if (chooseChannels) {
    findBestCN(patch_.colourPatch, targetBox(), cnChannels_.data(), kChannelsInUse);
  }

  const int H = params_.templH;
  // The planes lie one below the other: with templH = 64 there are 192 rows, gray in 0 to 63 and
  // the colour names in 64 to 191. `gray` and `names` are views, so what is written to them lands
  // in `features` as long as their size and type are kept.
  patch_.features.create((1 + kChannelsInUse) * H, params_.templW, CV_32F);
  cv::Mat gray = patch_.features.rowRange(0, H);
  cv::Mat names = patch_.features.rowRange(H, patch_.features.rows);
  patchToFeatures(gray, patch_.patch, work_.window);
  im2cn(names, patch_.colourPatch, cnChannels_.data(), kChannelsInUse);
  applyWindow(names, work_.window);
  patchToFeatures(patch_.colourFeatures, patch_.colourPatch, work_.window);
  return true;
}

bool CsfTracker::merge(const cv::Mat& segResponse, cv::Point2d origin, cv::Point2d scale) {
  const cv::Mat& response_ = response();
  if (response_.empty()) return false;
  TCV_ASSERT(response_.type() == CV_32F);
  TCV_ASSERT(segResponse.type() == CV_8U);
  // Working on a copy keeps the response intact and lets repeated merges start afresh instead of
  // adding up. If the map then covers too little, `merged_` holds the plain response.
  response_.copyTo(merged_);

  RegionMapping mapping;
  mapping.setMapping({origin, cv::Size2d()}, scale.x, scale.y);
  const auto toMap = [&](cv::Point2d p) {
    return cv::Point2d(tcv::roundPoint(mapping.toInner(p)));
  };
  // Both corners are rounded, and the size is their difference, so the edges fall on whole map
  // pixels. With the origin at (100, 50) and scale 0.5, the frame point (140, 90) becomes (20,
  // 20).
  const cv::Point2d first = toMap(patch_.padded.tl());
  const cv::Rect2d region(first, cv::Size2d(toMap(patch_.padded.br()) - first));
  if (tcv::visibleFraction(region, segResponse.size()) < kMinMapCoverage) return false;

  tcv::resize(cutWithZeroBorder(segResponse, tcv::roundFields(region)), resizedMap_,
              merged_.size());
  resizedMap_.convertTo(mapResponse_, CV_32F, 1.0 / 255);
  addWeighted_32f(merged_, mapResponse_, kMapWeight);
  return true;
}

bool CsfTracker::detectMerged(ScoredRect& rect, double* psr) {
  rect.score = 0;
  *psr = 0;
  // A different size means that `merged_` does not belong to the current response. The caller then
  // gets zero score and psr, with the rectangle's position unchanged.
  if (merged_.empty() || merged_.size() != response().size()) return false;
  double mergedPeak = 0;
  cv::Point2d mergedOffset;
  analyzeResponse(merged_, mergedIntegral_, &mergedPeak, psr, &mergedOffset, kMergedPsrScale,
                  false);
  rect = ScoredRect(locatePeak(patch_, mergedOffset), mergedPeak);
  return true;
}

bool CsfTracker::findColorInPatch(int channel) const {
  return !patch_.colourPatch.empty() && findColor(patch_.colourPatch, targetBox(), channel);
}

cv::Mat CsfTracker::toDisplay(const cv::Mat& m) {
  if (m.empty() || m.channels() == 3) return m.clone();
  // Gray to BGR would end the process on any other count.
  if (m.channels() != 1) {
    TCV_ERROR(tcv::kBadChannelCount, "Only a map of one or three channels can be shown");
    return {};
  }
  cv::Mat bytes = m;
  if (m.depth() != CV_8U) tcv::convertTo(m, bytes, CV_8U, 255);
  cv::Mat shown;
  const int side = bytes.cols;
  // The width is taken as the side of a plane. A map 32 wide and 100 high gives rows 0 to 31, 32
  // to 63 and 64 to 95; the last four are not shown.
  if (bytes.rows >= 3 * side) {
    const cv::Mat planes[] = {bytes.rowRange(0, side), bytes.rowRange(side, 2 * side),
                              bytes.rowRange(2 * side, 3 * side)};
    cv::merge(planes, std::size(planes), shown);
  } else {
    tcv::cvtColor(bytes, shown, tcv::kGrayToBgr);
  }
  return shown;
}

void CsfTracker::tileForDisplay(const cv::Mat& m, cv::Mat& canvas, int i) {
  const cv::Mat shown = toDisplay(m);
  if (shown.empty()) return;
  // Tiles fill a column before moving on: i = 3 is column 1, row 1, which for 64 by 64 maps starts
  // at (66, 66).
  const int column = i / 2;
  const int row = i % 2;
  const cv::Rect2d tile(static_cast<double>(column) * (shown.cols + kTileGap),
                        static_cast<double>(row) * (shown.rows + kTileGap), shown.cols, shown.rows);
  // copyTo writes through a view of the canvas only if size and type match, so both are checked
  // beforehand.
  if (canvas.type() != shown.type() || !tcv::inSize(tile, canvas.size())) {
    TCV_ERROR(tcv::kBadArgument, "The tile does not fit the canvas, or is of another type");
    return;
  }
  shown.copyTo(canvas(tcv::roundFields(tile)));
}

cv::Rect CsfTracker::targetBox() const {
  return tcv::rectAround(cv::Point(patch_.colourPatch.cols / 2, patch_.colourPatch.rows / 2),
                         cv::Size(params_.targetW, params_.targetH));
}

// The result is valid until the next call.
cv::Mat CsfTracker::cutWithZeroBorder(const cv::Mat& map, const cv::Rect& region) {
  // A region wholly inside is returned as a view of `map`, without copying. Otherwise the reused
  // buffer is zeroed and the visible part shifted into place: a region starting at x = -3 has its
  // first visible column at 3.
  const cv::Rect inside = tcv::clipRect(region, map.size());
  if (inside == region) return map(region);
  borderedMap_.assign(region.area(), 0);
  cv::Mat bordered(region.size(), CV_8U, borderedMap_.data());
  map(inside).copyTo(bordered(inside - region.tl()));
  return bordered;
}

}  // namespace tolvane
