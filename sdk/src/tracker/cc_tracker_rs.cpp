/*
 * Measures a change of scale as a horizontal shift between log-polar patches. A table built once
 * per init gives the source pixel for each angle and log radius; map2Polar resamples through it,
 * and detect turns the peak's column offset back into a factor.
 */
#include "tracker/cc_tracker_rs.h"

#include <algorithm>
#include <cmath>

#include "tcv/core/rounding.h"

namespace tolvane {
namespace {

// Takes the nearest listed pixel without interpolation. It copies one byte per channel, so `im`
// must be 8-bit, and `dst` must not share its buffer.
void resample(const cv::Mat& im, const cv::Mat& table, cv::Mat& dst) {
  TCV_ASSERT(im.size() == table.size());
  const int channels = im.channels();
  dst.create(im.size(), im.type());
  for (int i = 0; i < dst.rows; ++i) {
    const cv::Point* source = table.ptr<cv::Point>(i);
    for (int j = 0; j < dst.cols; ++j) {
      std::copy_n(im.ptr(source[j].y, source[j].x), channels, dst.ptr(i, j));
    }
  }
}

}  // namespace

bool CcTrackerRs::init(const tcv::FourccBuffer& frame, const cv::Rect2d& rect, double a) {
  setUpTemplate(a);
  // Has to precede map2Polar, which reads the table.
  buildLogPolarTable();
  if (!map2Polar(frame, rect, true)) return false;
  trainModel(FilterMode::kGaussianKernel);
  return true;
}

bool CcTrackerRs::map2Polar(const tcv::FourccBuffer& frame, const cv::Rect2d& rect,
                            bool randomFill) {
  if (!cutPatch(frame, rect, keepColour_, randomFill)) return false;
  resample(patch_.patch, logPolarTable_, polarPatch_);
  patchToFeatures(patch_.features, polarPatch_, work_.window);
  patchToFeatures(patch_.colourFeatures, patch_.colourPatch, work_.window);
  return true;
}

double CcTrackerRs::detect(const tcv::FourccBuffer& frame, ScoredRect& rect) {
  clearAnalysis();
  if (!loadFeatures(frame, rect, false)) return -1;
  correlate(true);
  rect.score = peak();
  // The inverse of the table's column spacing. For a 64 x 64 template the log radius is about
  // 3.456, so a peak 4 columns right gives exp(4 * 3.456 / 64), about 1.24. A vertical offset is
  // ignored.
  return std::exp(offset().x * logMaxRadius() / params_.templW);
}

double CcTrackerRs::logMaxRadius() const {
  return std::log(0.35 * std::hypot(params_.templW, params_.templH));
}

void CcTrackerRs::buildLogPolarTable() {
  const int W = params_.templW;
  const int H = params_.templH;
  const cv::Point centre(W / 2, H / 2);
  const double logRadius = logMaxRadius();
  logPolarTable_.create(H, W, CV_32SC2);
  for (int i = 0; i < H; ++i) {
    const double angle = 2 * CV_PI * i / H;
    for (int j = 0; j < W; ++j) {
      const double radius = std::exp(j * logRadius / W);
      // On an elongated template the largest radii pass the shorter side, and the clamp then
      // repeats border pixels.
      logPolarTable_.ptr<cv::Point>(i)[j] = {
          std::clamp(tcv::truncToInt(centre.x + radius * std::cos(angle)), 0, W - 1),
          std::clamp(tcv::truncToInt(centre.y + radius * std::sin(angle)), 0, H - 1)};
    }
  }
}

}  // namespace tolvane
