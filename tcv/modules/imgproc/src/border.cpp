/*
 * Maps coordinates beyond an edge back into range by modular arithmetic, and paints an image's
 * margins through sub-matrices that share its pixels.
 */
#include "tcv/imgproc/border.h"

#include <cstdint>

#include <opencv2/core.hpp>

#include "tcv/base/error.h"

namespace tcv {
namespace {

// Unlike %, this is not negative for a positive period: floorMod(-1, 5) is 4.
int64_t floorMod(int64_t value, int64_t period) { return (value % period + period) % period; }

}  // namespace

int borderInterpolate_(int p, int len, int borderType) {
  if (borderType == cv::BORDER_WRAP) return static_cast<int>(floorMod(p, len));
  if (borderType != cv::BORDER_REFLECT && borderType != cv::BORDER_REFLECT_101) {
    TCV_FATAL(kBadArgument, "Unknown/unsupported border type");
  }
  // With one pixel, BORDER_REFLECT_101 would have a period of 0 to divide by.
  if (len == 1) return 0;

  // One period runs forth and back; BORDER_REFLECT_101 does not repeat the two ends.
  const int skipsEnds = borderType == cv::BORDER_REFLECT_101 ? 1 : 0;
  const int64_t period = 2 * int64_t{len - skipsEnds};
  const int64_t phase = floorMod(p, period);
  // For len 5 and p -1 under BORDER_REFLECT_101 the period is 8 and the phase 7, which gives 8 - 1
  // + 1 - 7 = 1.
  return static_cast<int>(phase < len ? phase : period - 1 + skipsEnds - phase);
}

void fillBorder(cv::Mat& dst, int top, int bottom, int left, int right, const cv::Scalar& value) {
  TCV_ASSERT(top >= 0);
  if (dst.empty()) return;
  if (bottom < 0) bottom = top;
  if (left < 0) left = top;
  if (right < 0) right = left;

  // Strips that meet or overlap cover the whole image. Past this point `between` is positive.
  if (top >= dst.rows - bottom || left >= dst.cols - right) {
    dst = value;
    return;
  }
  const int between = dst.rows - top - bottom;
  for (const cv::Rect& strip :
       {cv::Rect(0, 0, dst.cols, top), cv::Rect(0, dst.rows - bottom, dst.cols, bottom),
        cv::Rect(0, top, left, between), cv::Rect(dst.cols - right, top, right, between)}) {
    if (!strip.empty()) dst(strip) = value;
  }
}

}  // namespace tcv
