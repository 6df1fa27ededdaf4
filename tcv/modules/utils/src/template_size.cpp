/*
 * Chooses a patch size from a scale and resizes a region to it. The scale brings the mean of both
 * sides to the target, the width is rounded to a multiple of 8, and the height follows the width.
 */
#include "tcv/utils/template_size.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "tcv/core/rounding.h"
#include "tcv/imgproc/resize.h"
#include "tcv/utils/align_rect.h"

namespace tcv {
namespace {

float templateScale(int w, int h, int target) {
  const auto sides = static_cast<float>(int64_t{w} + h);
  return sides == 0 ? 1.0f : std::min(2 * static_cast<float>(target) / sides, 1.0f);
}

}  // namespace

void templateSize(cv::Size& out, int w, int h, int target) {
  templateSizeForScale(out, w, h, templateScale(w, h, target), -1);
}

void templateSizeForScale(cv::Size& out, int w, int h, double scale, double scaleY) {
  out = {};
  // The cap keeps the + 4 from overflowing.
  out.width = (std::min(roundToInt(w * scale), INT_MAX - 4) + 4) & ~7;
  if (out.width == 0) return;
  // A 100 x 50 target at scale 0.6 is 60 wide, aligned to 64. The height grows by the same 64 /
  // 60, from 30 to 32.
  const double stretch = out.width / (std::max(w, 1) * scale);
  out.height = roundToInt((scaleY >= 0 ? scaleY : scale) * h * stretch);
}

bool resizeToTemplate(const cv::Mat& img, const cv::Rect& roi, int target, cv::Mat& dst,
                      double* scale) {
  if (scale) *scale = templateScale(roi.width, roi.height, target);
  cv::Size size;
  templateSize(size, roi.width, roi.height, target);
  if (size.empty()) return false;
  tcv::resize(img(roi), dst, size);
  return true;
}

bool resizeToTemplate(const cv::Mat& img, const cv::Rect& rect, int margin, int target,
                      cv::Rect& expanded, cv::Mat& dst, double* scale) {
  // `expanded` is set even if the call then returns false.
  expandRectToEven(expanded, rect, img.cols, img.rows, margin);
  return resizeToTemplate(img, expanded, target, dst, scale);
}

}  // namespace tcv
