/*
 * Halves an 8-bit single-channel image by averaging 2 x 2 blocks with rounding; an odd last row or
 * column is paired with itself.
 */
#include "tcv/imgproc/pyramids.h"

#include <algorithm>
#include <cstdint>

#include "tcv/base/error.h"

namespace tcv {

void halfSample(const cv::Mat& src, cv::Mat& dst, int width, int height) {
  if (src.type() != CV_8UC1) TCV_FATAL(kUnsupportedFormat, "");
  if (width == 0 || height == 0) {
    width = (src.cols + 1) / 2;
    height = (src.rows + 1) / 2;
  }
  const cv::Mat source = src;
  dst.create(height, width, CV_8UC1);
  if (source.empty()) return void(dst = 0);

  // A source 5 pixels wide gives 3 outputs: two from whole blocks and the third from column 4
  // alone, as the mean of its two rows.
  const int wholeBlocks = std::min(width, source.cols / 2);
  const int last = source.cols - 1;
  for (int y = 0; y < height; ++y) {
    const uint8_t* upper = source.ptr(std::min(2 * y, source.rows - 1));
    const uint8_t* lower = source.ptr(std::min(2 * y + 1, source.rows - 1));
    uint8_t* out = dst.ptr(y);
    for (int x = 0; x < wholeBlocks; ++x) {
      out[x] = (upper[2 * x] + upper[2 * x + 1] + lower[2 * x] + lower[2 * x + 1] + 2) >> 2;
    }
    std::fill(out + wholeBlocks, out + width, (upper[last] + lower[last] + 1) >> 1);
  }
}

}  // namespace tcv
