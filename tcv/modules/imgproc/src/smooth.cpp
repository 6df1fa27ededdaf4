#include "tcv/imgproc/smooth.h"

#include <cstdint>

#include "neighbourhood.h"
#include "tcv/base/alloc.h"
#include "tcv/base/error.h"

namespace tcv {
namespace {

uint16_t ninth(uint16_t sum) { return sum / 9; }
int32_t ninth(uint32_t sum) { return static_cast<int32_t>(sum) / 9; }
float ninth(float sum) { return sum * (1.0f / 9); }

// The integer `Sum` types are unsigned, so that they wrap.
template <typename Src, typename Sum, typename Dst>
void boxFilter(const cv::Mat& src, cv::Mat& dst, bool normalize, int borderType) {
  const int cn = src.channels();
  const int length = src.cols * cn;
  const Neighbourhood rows(src.rows, borderType);
  const Neighbourhood columns(src.cols, borderType);

  // A source row must have been read for the last time before its output row is written. So the
  // sums run one row ahead, and those of the last row, which may wrap to the first, come first.
  const int last = src.rows - 1;
  const int stride = length + 2 * cn;
  ScratchBuffer<Sum, 3 * 1024> buffer(3 * static_cast<size_t>(stride));
  const auto sumsOf = [&](int y) { return buffer.data() + (y == last ? 2 : y % 2) * stride + cn; };

  const auto sumColumns = [&](int y) {
    const Src* above = src.ptr<Src>(rows.before(y));
    const Src* here = src.ptr<Src>(y);
    const Src* below = src.ptr<Src>(rows.after(y));
    Sum* sums = sumsOf(y);
    for (int i = 0, n = length; i < n; ++i) sums[i] = Sum(above[i]) + Sum(here[i]) + Sum(below[i]);
    columns.extend(sums, cn);
  };

  sumColumns(last);
  sumColumns(0);
  for (int y = 0; y <= last; ++y) {
    if (y + 1 < last) sumColumns(y + 1);
    const Sum* sums = sumsOf(y);
    Dst* out = dst.ptr<Dst>(y);
    for (int i = 0; i < length; ++i) {
      const Sum sum = sums[i - cn] + sums[i] + sums[i + cn];
      out[i] = normalize ? static_cast<Dst>(ninth(sum)) : static_cast<Dst>(sum);
    }
  }
}

using BoxFilter = void (*)(const cv::Mat&, cv::Mat&, bool, int);

BoxFilter findBoxFilter(int sdepth, int ddepth) {
  if (sdepth == CV_8U && ddepth == CV_8U) return boxFilter<uint8_t, uint16_t, uint8_t>;
  if (sdepth == CV_8U && ddepth == CV_16U) return boxFilter<uint8_t, uint16_t, uint16_t>;
  if (sdepth == CV_8U && ddepth == CV_16S) return boxFilter<uint8_t, uint16_t, int16_t>;
  if (sdepth == CV_32S && ddepth == CV_32S) return boxFilter<int32_t, uint32_t, int32_t>;
  if (sdepth == CV_32F && ddepth == CV_32F) return boxFilter<float, float, float>;
  return nullptr;
}

}  // namespace

void boxFilter3x3(const cv::Mat& src, cv::Mat& dst, int ddepth, bool normalize, int borderType) {
  const BoxFilter func = findBoxFilter(src.depth(), ddepth);
  TCV_ASSERT(func != 0);
  const cv::Mat source = src;
  dst.create(source.size(), CV_MAKETYPE(ddepth, source.channels()));
  if (!source.empty()) func(source, dst, normalize, borderType);
}

}  // namespace tcv
