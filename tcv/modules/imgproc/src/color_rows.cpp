/*
 * Converts rows of 8-bit pixels between colour, gray and luma/chroma, 16 pixels at a time. Each
 * row function gives blocks.h a kernel that loads a block into one register per channel, computes
 * where needed and stores the result. The formulas see blue, green and red in that order, because
 * loadPixels and storePixels exchange the outer channels of red-first data. Between the two, apply
 * widens the bytes to 16-bit lanes for the formula and narrows its results again. Nothing is kept
 * from one call to the next.
 */
#include "tcv/imgproc/color_rows.h"

#include <utility>

#include "tcv/imgproc/blocks.h"

namespace tcv {
namespace {

using Bytes = cv::v_uint8x16;
using Words = cv::v_int16x8;

// Three channels of a block, or of half a block in 16-bit lanes.
template <typename Lanes>
struct Triple {
  Lanes first, second, third;
};

// Reads a whole block, 48 or 64 bytes, whatever the row's width; mapBlocks supplies a padded copy
// at the row's end. A fourth channel is loaded only to be dropped.
template <int kChannels>
Triple<Bytes> loadPixels(const uint8_t* src, ChannelOrder order = ChannelOrder::kBlueFirst) {
  Triple<Bytes> p;
  if constexpr (kChannels == 3) {
    cv::v_load_deinterleave(src, p.first, p.second, p.third);
  } else {
    Bytes alpha;
    cv::v_load_deinterleave(src, p.first, p.second, p.third, alpha);
  }
  if (order == ChannelOrder::kRedFirst) std::swap(p.first, p.third);
  return p;
}

template <int kChannels>
void storePixels(uint8_t* dst, Triple<Bytes> p, ChannelOrder order = ChannelOrder::kBlueFirst) {
  if (order == ChannelOrder::kRedFirst) std::swap(p.first, p.third);
  if constexpr (kChannels == 3) {
    cv::v_store_interleave(dst, p.first, p.second, p.third);
  } else {
    cv::v_store_interleave(dst, p.first, p.second, p.third, cv::v_setall_u8(255));
  }
}

// Applies a formula in 16-bit lanes and limits its results to bytes.
template <Triple<Words> (*kFormula)(const Triple<Words>&)>
[[gnu::always_inline]] inline Triple<Bytes> apply(const Triple<Bytes>& p) {
  const auto lower = [](const Bytes& v) { return cv::v_reinterpret_as_s16(cv::v_expand_low(v)); };
  const auto upper = [](const Bytes& v) { return cv::v_reinterpret_as_s16(cv::v_expand_high(v)); };
  const Triple<Words> a = kFormula({lower(p.first), lower(p.second), lower(p.third)});
  const Triple<Words> b = kFormula({upper(p.first), upper(p.second), upper(p.third)});
  // v_pack_u saturates, and the formulas rely on it: -1 becomes 0 and 300 becomes 255.
  return {cv::v_pack_u(a.first, b.first), cv::v_pack_u(a.second, b.second),
          cv::v_pack_u(a.third, b.third)};
}

Words times(const Words& value, int factor) {
  return cv::v_mul_wrap(value, cv::v_setall_s16(static_cast<int16_t>(factor)));
}

// (sum of weight x value + 4096) >> 13, exactly, yet in 16-bit lanes: each weight is split into
// 128 x coarse + fine, and the fine sum is shifted down before it joins the coarse one.
template <int... kWeights, typename... Values>
Words weightedSum(const Values&... values) {
  // Rounds to the nearest multiple of 128, which keeps the fine weight small. 4809 splits into 38
  // and 4809 - 4864 = -55, and 255 times either fits in 16 bits.
  constexpr auto coarse = [](int weight) { return (weight + 64) >> 7; };
  const Words coarseSum = (... + times(values, coarse(kWeights)));
  const Words fineSum = (... + times(values, kWeights - 128 * coarse(kWeights)));
  // The fine sum's low 7 bits cannot affect the result, since all else in the full sum is a
  // multiple of 128. The 32 is 4096 / 128, and the shifts by 7 and 6 make up the 13.
  return (coarseSum + (fineSum >> 7) + cv::v_setall_s16(32)) >> 6;
}

// The weights of y add up to 8192, so a gray pixel keeps its value. Chroma is scaled from the
// distance to the rounded y, which therefore comes first. Pure blue (255, 0, 0) gives y = 29; then
// 226 x 4605 yields 127, so u = 255, and -29 x 5820 yields -21, so v = 107.
inline Triple<Words> yuvFromBgr(const Triple<Words>& bgr) {
  const auto& [blue, green, red] = bgr;
  const Words neutral = cv::v_setall_s16(kNeutralChroma);
  const Words y = weightedSum<934, 4809, 2449>(blue, green, red);
  return {y, weightedSum<4605>(blue - y) + neutral, weightedSum<5820>(red - y) + neutral};
}

// Undoes yuvFromBgr up to rounding. For (29, 255, 107), u is 127 and v is -21, so blue is 29 + 226
// = 255, green 29 - 29 = 0 and red 29 - 30 = -1, which apply limits to 0.
inline Triple<Words> bgrFromYuv(const Triple<Words>& yuv) {
  const Words neutral = cv::v_setall_s16(kNeutralChroma);
  const Words& y = yuv.first;
  const Words u = yuv.second - neutral;
  const Words v = yuv.third - neutral;
  return {y + weightedSum<14573>(u), y + weightedSum<-2829, -5872>(u, v),
          y + weightedSum<11530>(v)};
}

// Calls `body` with the channel count, 3 or 4, as a constant.
template <typename Body>
void withChannels(int channels, Body body) {
  // The count travels as a type, so that the kernels can use it as a template argument. Anything
  // but 3 is treated as 4.
  channels == 3 ? body(std::integral_constant<int, 3>()) : body(std::integral_constant<int, 4>());
}

}  // namespace

void colorToGrayRow(const uint8_t* src, int channels, ChannelOrder order, uint8_t* dst, int width) {
  withChannels(channels, [=](auto count) {
    constexpr int kCount = decltype(count)::value;
    mapBlocks<kCount, 1>(src, dst, width, [=](const uint8_t* in, uint8_t* out) {
      // The full formula runs and only y is kept, so gray equals the luma of colorToYCbCrRow.
      cv::v_store(out, apply<yuvFromBgr>(loadPixels<kCount>(in, order)).first);
    });
  });
}

void grayToColorRow(const uint8_t* src, uint8_t* dst, int channels, int width) {
  withChannels(channels, [=](auto count) {
    constexpr int kCount = decltype(count)::value;
    // `dst` must not be `src` here: a first whole block writes 48 or 64 bytes, over gray pixels
    // that are still to be read.
    mapBlocks<1, kCount>(src, dst, width, [=](const uint8_t* in, uint8_t* out) {
      const Bytes gray = cv::v_load(in);
      storePixels<kCount>(out, {gray, gray, gray});
    });
  });
}

void colorToYCbCrRow(const uint8_t* src, int channels, ChannelOrder order, uint8_t* dst,
                     int width) {
  withChannels(channels, [=](auto count) {
    constexpr int kCount = decltype(count)::value;
    mapBlocks<kCount, 3>(src, dst, width, [=](const uint8_t* in, uint8_t* out) {
      storePixels<3>(out, apply<yuvFromBgr>(loadPixels<kCount>(in, order)));
    });
  });
}

void yCbCrToColorRow(const uint8_t* src, uint8_t* dst, int channels, ChannelOrder order,
                     int width) {
  withChannels(channels, [=](auto count) {
    constexpr int kCount = decltype(count)::value;
    mapBlocks<3, kCount>(src, dst, width, [=](const uint8_t* in, uint8_t* out) {
      storePixels<kCount>(out, apply<bgrFromYuv>(loadPixels<3>(in)), order);
    });
  });
}

void swapRedAndBlueRow(uint8_t* row, int width) {
  mapBlocks<3, 3>(row, row, width, [](const uint8_t* in, uint8_t* out) {
    // The exchange made on loading is not undone on storing, and that is the whole swap.
    storePixels<3>(out, loadPixels<3>(in, ChannelOrder::kRedFirst));
  });
}

void planarYuvToBgrRow(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* dst,
                       int width) {
  // writeBlocks guards only `dst`; the loads take 16 bytes every time. At width 20 the second
  // block reads up to byte 31 of each row but writes just 12 bytes, hence the padding asked of the
  // sources.
  writeBlocks<3>(dst, width, [=](int i, uint8_t* out) {
    storePixels<3>(out,
                   apply<bgrFromYuv>({cv::v_load(y + i), cv::v_load(u + i), cv::v_load(v + i)}));
  });
}

void mergeRow(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* dst, int width) {
  writeBlocks<3>(dst, width, [=](int i, uint8_t* out) {
    storePixels<3>(out, {cv::v_load(y + i), cv::v_load(u + i), cv::v_load(v + i)});
  });
}

}  // namespace tcv
