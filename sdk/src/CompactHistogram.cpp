/*
 * Counts pixels into integer colour bins, taking each bin from the pixel's colour or from an index
 * image made beforehand. The file-local templates do this for either bin code, and the public
 * functions choose the code. Each build ends in finishHistogram, which smooths, sets the
 * normaliser and then rescales, because rescaling reads its target from the normaliser. Blending
 * and comparing pair bins by position, so both histograms must use the same bin code.
 */
#include "CompactHistogram.h"

#include <array>
#include <cfloat>
#include <cmath>

#include <opencv2/core/hal/intrin.hpp>

#include "tcv/base/alloc.h"
#include "tcv/base/error.h"
#include "tcv/base/utility.h"

namespace tolvane {
namespace {

// Calls visit(x, bin) along row y of a CV_8UC3 image or of a bin-index image.
template <typename Code, typename Visitor>
void forEachBinInRow(const cv::Mat& image, int y, Visitor visit) {
  const int width = image.cols;
  if (image.type() == CV_8UC3) {
    const uint8_t* pixels = image.ptr(y);
    for (int x = 0; x < width; ++x) visit(x, Code::binOf(pixels + 3 * x));
  } else {
    // Any type but CV_8UC3 is read as 16-bit bin indices, which must lie within the code's range.
    // A patch from LocalWeightedHistogram can hold -1, and such pixels have to be masked out.
    const int16_t* indices = image.ptr<int16_t>(y);
    for (int x = 0; x < width; ++x) visit(x, indices[x]);
  }
}

// Bytes are widened to 16-bit lanes because a bin index needs 11 or 12 bits. With 2048 bins, the
// pixel (200, 100, 50) gives 12 << 7 | 6 << 3 | 1 = 1585.
template <typename Code>
void indexRow(const uint8_t* pixels, int16_t* out, int width) {
  constexpr int kLanes = cv::v_uint8x16::nlanes;
  int x = 0;
  for (; x + kLanes <= width; x += kLanes) {
    cv::v_uint8x16 c0, c1, c2;
    cv::v_load_deinterleave(pixels + 3 * x, c0, c1, c2);
    const auto store = [&](int first, auto widen) {
      cv::v_store(out + first,
                  cv::v_reinterpret_as_s16(Code::binOf(widen(c0), widen(c1), widen(c2))));
    };
    store(x, [](cv::v_uint8x16 c) { return cv::v_expand_low(c); });
    store(x + kLanes / 2, [](cv::v_uint8x16 c) { return cv::v_expand_high(c); });
  }
  // The last pixels, fewer than a full vector, go through the scalar form of the same formula.
  for (; x < width; ++x) out[x] = static_cast<int16_t>(Code::binOf(pixels + 3 * x));
}

template <typename Code>
void indexImage(const cv::Mat& image, cv::Mat& index) {
  index.create(image.size(), CV_16S);
  // Without gaps between rows, the image is handled as one long row, so the scalar tail runs once
  // instead of once per row.
  const bool oneRun = image.isContinuous() && index.isContinuous() && !image.empty();
  const cv::Size runs = oneRun ? cv::Size(image.size().area(), 1) : image.size();
  for (int y = 0; y < runs.height; ++y) {
    indexRow<Code>(image.ptr(y), index.ptr<int16_t>(y), runs.width);
  }
}

template <typename Code>
void buildHistogram(const CompactHistogramParams& params, CompactHistogram& hist,
                    const cv::Mat& image, const cv::Mat& mask) {
  hist.reset<Code>();
  uint32_t* bins = hist.bins();
  int counted = 0;
  for (int y = 0; y < image.rows; ++y) {
    if (mask.empty()) {
      forEachBinInRow<Code>(image, y, [bins](int, int bin) { ++bins[bin]; });
      counted += image.cols;
    } else {
      // The mask is read at the image's own coordinates, so it must be at least as large.
      const uint8_t* selected = mask.ptr(y);
      forEachBinInRow<Code>(image, y, [&](int x, int bin) {
        if (selected[x] == 0) return;
        ++bins[bin];
        ++counted;
      });
    }
  }
  // With a mask, the mass is the number of selected pixels, not the image's area.
  params.finishHistogram<Code>(hist, counted);
}

// Along the third channel, whose bins are adjacent. Its ends and its last two inner bins round;
// every other step of the smoothing truncates.
template <typename Code>
void smoothInnerAxis(const uint32_t* in, uint32_t* out) {
  constexpr int kLast = Code::kThirdLevels - 1;
  for (int first = 0; first < Code::kBinCount; first += Code::kThirdLevels) {
    const uint32_t* s = in + first;
    uint32_t* o = out + first;
    o[0] = (s[0] + s[1] + 1) >> 1;
    for (int k = 1; k < kLast; ++k) {
      // With 8 levels, kLast is 7, so levels 5 and 6 round. Neighbours 1, 1, 0 give (3 + 2) >> 2 =
      // 1 there, but 3 >> 2 = 0 at levels 1 to 4.
      o[k] = (s[k - 1] + 2 * s[k] + s[k + 1] + (k >= kLast - 2 ? 2 : 0)) >> 2;
    }
    o[kLast] = (s[kLast - 1] + s[kLast] + 1) >> 1;
  }
}

// Along a channel whose 16 levels lie `stride` bins apart. The ends mirror their neighbour.
void smoothOuterAxis(const uint32_t* in, uint32_t* out, int binCount, int stride) {
  for (int first = 0; first < binCount; first += stride) {
    // The modulo restarts the levels in each run of 16. With a stride of 8, first = 136 is block
    // 17, hence level 1, and level 0 of a run never takes the previous run's level 15 as its
    // neighbour.
    const int level = first / stride % 16;
    const uint32_t* s = in + first;
    const uint32_t* before = level > 0 ? s - stride : s + stride;
    const uint32_t* after = level < 15 ? s + stride : s - stride;
    for (int i = 0; i < stride; ++i) out[first + i] = (before[i] + 2 * s[i] + after[i]) >> 2;
  }
}

template <typename Code>
void smoothBins(uint32_t* scratch, uint32_t* bins) {
  // Each pass reads neighbours of the bin it writes, so input and output must be different
  // buffers. The three passes alternate between the two and end in `bins`, whose initial contents
  // are overwritten unread.
  smoothInnerAxis<Code>(scratch, bins);
  smoothOuterAxis(bins, scratch, Code::kBinCount, Code::kThirdLevels);
  smoothOuterAxis(scratch, bins, Code::kBinCount, 16 * Code::kThirdLevels);
}

double scaleByNormalisers(uint64_t sum, const CompactHistogram& a, const CompactHistogram& b) {
  // For equal masses the root is the reciprocal of that mass: with two totals of 32767, a sum of
  // 32767 becomes 1.
  return std::sqrt(a.normaliser() * b.normaliser()) * static_cast<double>(sum);
}

}  // namespace

double CompactHistogram::normaliser() const {
  double value = 0;
  // The double fills the first two 32-bit words of the matrix. Copying its bytes avoids reading
  // integer storage through a double pointer, with its aliasing and alignment demands.
  std::memcpy(&value, data, sizeof(value));
  return value;
}

void CompactHistogram::setNormaliser(double value) { std::memcpy(data, &value, sizeof(value)); }

void CompactHistogramParams::computeBinIndex(const cv::Mat& image, cv::Mat& index) {
  indexImage<BinCode2048>(image, index);
}

void CompactHistogramParams::computeCompactHistogram(CompactHistogram& hist, const cv::Mat& image,
                                                     const cv::Mat& mask) const {
  buildHistogram<BinCode2048>(*this, hist, image, mask);
}

void CompactHistogramParams::smoothHistogram(uint32_t* scratch, uint32_t* bins) {
  smoothBins<BinCode2048>(scratch, bins);
}

template <typename Code>
void CompactHistogramParams::finishHistogram(CompactHistogram& hist, int mass) const {
  if (options & kSmooth) {
    tcv::Vector<uint32_t> scratch(hist.bins(), hist.bins() + Code::kBinCount);
    smoothBins<Code>(scratch.data(), hist.bins());
  }
  const bool normalize = options & kNormalizeToTotal;
  // Must come before normalizeToTotal, which scales toward the reciprocal of this value. The lower
  // bound of 1 avoids dividing by zero when no pixel was counted.
  hist.setNormaliser(1.0 / std::max(normalize ? total : mass, 1));
  if (normalize) normalizeToTotal(hist);
}

template <typename Code>
void CompactHistogramParams::computeBackProject(const CompactHistogram& histFG,
                                                const CompactHistogram& histBG,
                                                const cv::Mat& image, cv::Mat& out) {
  TCV_ASSERT_WITH(!histFG.empty() && !histBG.empty() && !image.empty(), histFG, histBG, image);
  std::array<uint8_t, Code::kBinCount> share{};
  histFG.forEachOccupiedBin([&](int bin) {
    const uint64_t foreground = histFG.bins()[bin];
    // Visiting occupied foreground bins alone keeps the divisor above 0; the other bins keep a
    // share of 0. Counts of 30 and 10 give 30 * 255 / 40 = 191.
    share[bin] = static_cast<uint8_t>(foreground * 255 / (foreground + histBG.bins()[bin]));
  });

  out.create(image.size(), CV_8U);
  for (int y = 0; y < image.rows; ++y) {
    uint8_t* row = out.ptr(y);
    forEachBinInRow<Code>(image, y, [&share, row](int x, int bin) { row[x] = share[bin]; });
  }
}

// The template bodies are visible in this source file alone, so a bin code that other sources use
// with these functions needs its instantiation here.
template void CompactHistogramParams::finishHistogram<BinCode2048>(CompactHistogram&, int) const;
template void CompactHistogramParams::computeBackProject<BinCode2048>(const CompactHistogram&,
                                                                      const CompactHistogram&,
                                                                      const cv::Mat&, cv::Mat&);
template void CompactHistogramParams::computeBackProject<BinCode4096>(const CompactHistogram&,
                                                                      const CompactHistogram&,
                                                                      const cv::Mat&, cv::Mat&);

void computeBinIndex4096(const cv::Mat& image, cv::Mat& index) {
  indexImage<BinCode4096>(image, index);
}

void computeHistogram4096(const CompactHistogramParams& params, CompactHistogram& hist,
                          const cv::Mat& image, const cv::Mat& mask) {
  buildHistogram<BinCode4096>(params, hist, image, mask);
}

void smoothHistogram4096(uint32_t* scratch, uint32_t* bins) {
  smoothBins<BinCode4096>(scratch, bins);
}

void normalizeToTotal(CompactHistogram& hist) {
  uint32_t* bins = hist.bins();
  uint64_t sum = 0;
  hist.forEachOccupiedBin([&](int bin) { sum += bins[bin]; });
  // An empty histogram stays empty, as no scale could bring it to the total.
  if (sum == 0) return;

  // For a total of 32767 and a present sum of 1000 the scale is 32.767, so a bin of 10 becomes
  // 327.
  const double exactScale = 1.0 / (hist.normaliser() * static_cast<double>(sum));
  const auto scale = static_cast<float>(std::clamp<double>(exactScale, 0, FLT_MAX));
  hist.forEachOccupiedBin([&](int bin) {
    const float count = static_cast<float>(bins[bin]) * scale;
    // Converting a float of 2^32 or more to uint32_t is undefined, so such counts saturate.
    bins[bin] = count < 0x1p32f ? static_cast<uint32_t>(count) : UINT32_MAX;
  });
}

void blend(const CompactHistogram& src, CompactHistogram& dst, int shift) {
  // A shift of 4 weighs the old bin by 15 and the new one by 1: old 320 and fresh 160 give (160 +
  // 4800) >> 4 = 310. A shift of 0 takes the fresh bins alone. The weights mean what they say only
  // if both histograms have the same total.
  const uint32_t keep = (1u << shift) - 1;
  const uint32_t* fresh = src.bins();
  uint32_t* bins = dst.bins();
  // In 64 bits: at the slowest rate, a bin with a large kernel's whole mass overflows 32.
  for (int i = 0, count = src.binCount(); i < count; ++i) {
    bins[i] = static_cast<uint32_t>((fresh[i] + uint64_t{keep} * bins[i]) >> shift);
  }
  // Makes up for the fractions that the shift drops, which would otherwise drain the histogram
  // update by update. The target is the normaliser of `dst`, which blending leaves alone.
  normalizeToTotal(dst);
}

double compare(const CompactHistogram& hist1, const CompactHistogram& hist2) {
  TCV_ASSERT_WITH(!hist1.empty() && !hist2.empty(), hist1, hist2);
  const uint32_t* a = hist1.bins();
  const uint32_t* b = hist2.bins();
  uint64_t sum = 0;
  // A bin that is empty in the first histogram has a product of 0, so skipping it loses nothing.
  hist1.forEachOccupiedBin([&](int bin) {
    const uint64_t product = uint64_t{a[bin]} * b[bin];
    // Two bins at the default total of 32767 multiply to 1073676289, which still fits 32 bits and
    // the integer root. Larger products, possible with unnormalised histograms, take the
    // floating-point root.
    sum += product <= UINT32_MAX ? tcv::isqrt(static_cast<uint32_t>(product))
                                 : static_cast<uint64_t>(std::sqrt(static_cast<double>(product)));
  });
  return scaleByNormalisers(sum, hist1, hist2);
}

double compareWithSAD(const CompactHistogram& hist1, const CompactHistogram& hist2) {
  TCV_ASSERT_WITH(!hist1.empty() && !hist2.empty(), hist1, hist2);
  const uint32_t* a = hist1.bins();
  const uint32_t* b = hist2.bins();
  uint64_t sum = 0;
  // Unsigned subtraction would wrap when b is larger, so the smaller is taken from the larger. All
  // bins are visited, since one that is empty in the first histogram still adds its count from the
  // second.
  for (int i = 0; i < hist1.binCount(); ++i) sum += std::max(a[i], b[i]) - std::min(a[i], b[i]);
  return scaleByNormalisers(sum, hist1, hist2);
}

}  // namespace tolvane
