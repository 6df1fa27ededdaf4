/*
 * Computes the x and y derivatives of 8-bit images and interleaves them, so that each source
 * channel becomes an (x, y) pair in `dst`. Sobel3x3 runs its own separable filter, vertical sums
 * first and then horizontal ones over two scratch rows. Sobel5x5 lets OpenCV filter each direction
 * and merges the two results.
 */
#include "tcv/imgproc/deriv.h"

#include <cstdint>

#include <opencv2/imgproc.hpp>

#include "neighbourhood.h"
#include "tcv/base/alloc.h"
#include "tcv/base/error.h"

namespace tcv {
namespace {

template <typename T>
void sobel3x3(const cv::Mat& src, cv::Mat& dst) {
  const int cn = src.channels();
  const int length = src.cols * cn;
  const Neighbourhood rows(src.rows, cv::BORDER_REFLECT_101);
  const Neighbourhood columns(src.cols, cv::BORDER_REFLECT_101);
  // The spare pixel on either side keeps i - cn and i + cn inside the buffer at both ends of a
  // row.
  ScratchBuffer<int16_t> smoothRow(length + 2 * cn);
  ScratchBuffer<int16_t> slopeRow(length + 2 * cn);
  int16_t* smooth = smoothRow.data() + cn;
  int16_t* slope = slopeRow.data() + cn;

  for (int y = 0; y < src.rows; ++y) {
    const uint8_t* above = src.ptr(rows.before(y));
    const uint8_t* here = src.ptr(y);
    const uint8_t* below = src.ptr(rows.after(y));
    for (int i = 0; i < length; ++i) {
      // 16 bits are enough for 8-bit input: the sum is at most 4 x 255 = 1020.
      smooth[i] = static_cast<int16_t>(above[i] + 2 * here[i] + below[i]);
      slope[i] = static_cast<int16_t>(below[i] - above[i]);
    }
    columns.extend(smooth, cn);
    columns.extend(slope, cn);

    T* out = dst.ptr<T>(y);
    for (int i = 0; i < length; ++i) {
      out[2 * i] = static_cast<T>(smooth[i + cn] - smooth[i - cn]);
      out[2 * i + 1] = static_cast<T>(slope[i - cn] + 2 * slope[i] + slope[i + cn]);
    }
  }
}

}  // namespace

void Sobel3x3(const cv::Mat& src, cv::Mat& dst, int ddepth) {
  TCV_ASSERT(src.depth() == CV_8U && (ddepth == CV_16S || ddepth == CV_32F));
  // Keeps the input pixels alive if `dst` is the same matrix and create() replaces its buffer.
  const cv::Mat source = src;
  dst.create(source.size(), CV_MAKETYPE(ddepth, 2 * source.channels()));
  if (source.empty()) return;
  ddepth == CV_16S ? sobel3x3<int16_t>(source, dst) : sobel3x3<float>(source, dst);
}

void Sobel5x5(const cv::Mat& src, cv::Mat& dst, int ddepth, int borderType) {
  TCV_ASSERT(src.depth() == CV_8U && ddepth == CV_16S);
  const cv::Mat source = src;
  dst.create(source.size(), CV_MAKETYPE(ddepth, 2 * source.channels()));
  if (source.empty()) return;

  cv::Mat derivatives[2];
  cv::Sobel(source, derivatives[0], ddepth, 1, 0, 5, 1, 0, borderType);
  cv::Sobel(source, derivatives[1], ddepth, 0, 1, 5, 1, 0, borderType);
  // Channels become columns, so that merge pairs x with y per channel. `pairs` already has the
  // size and type merge needs, so the values land in the buffer of `dst`.
  for (cv::Mat& derivative : derivatives) derivative = derivative.reshape(1);
  cv::Mat pairs = dst.reshape(2);
  cv::merge(derivatives, 2, pairs);
}

}  // namespace tcv
