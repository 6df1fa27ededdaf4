/*
 * Samples rows of pixels at the positions of a grid, by nearest neighbour or linearly in 11-bit
 * fixed point. Column offsets and weights are worked out once, at construction, and reused for
 * each row. LinearSampler first interpolates source rows horizontally into a two-row cache and
 * then blends two cached rows into the output. Its buffers are padded to whole blocks, so that the
 * vector loops need no special tail.
 */
#include "tcv/imgproc/sampling.h"

#include <cstring>
#include <utility>

namespace tcv {
namespace {

constexpr int kWeightBits = 11;
constexpr int kHalfBlock = kBlock / 2;

// A position as the first of its two neighbours and the weight of the second.
struct LinearTap {
  int index;
  int16_t weight;
};

// Keeps index + 1 inside the axis by letting the weight reach 2048 at the far end: with length 4,
// position 3 gives index 2 and weight 2048. With length 1 the result is index 0 and weight 0, so
// the second neighbour must not be read.
LinearTap linearTap(double position, int length) {
  const double inside = std::clamp(position, 0.0, length - 1.0);
  const int index = std::min(truncToInt(inside), std::max(length - 2, 0));
  return {index, static_cast<int16_t>(roundToInt((inside - index) * (1 << kWeightBits)))};
}

// a + floor((b - a) x weight / 2048). The shift puts the quotient into the product's upper half.
cv::v_int16x8 lerp(const cv::v_int16x8& a, const cv::v_int16x8& b, const cv::v_int16x8& weight) {
  // For a = 10, b = 20 and weight 512 this is 320 x 512 >> 16 = 2, so 12. Differences of 8-bit
  // values stay within 255 x 32 = 8160 after the shift, which fits the signed lanes.
  return a + cv::v_mul_hi(cv::v_shl<16 - kWeightBits>(b - a), weight);
}

// `Size` is a constant for the common pixels, which makes each copy one or two moves.
template <typename Size>
void copyPixels(const uint8_t* row, const uint32_t* offsets, int count, Size size, uint8_t* out) {
#pragma GCC unroll 8
  for (int i = 0; i < count; ++i, out += size) std::memcpy(out, row + offsets[i], size);
}

template <size_t kSize>
constexpr std::integral_constant<size_t, kSize> kBytes;

}  // namespace

void ColumnPicker::pick(const uint8_t* row, uint8_t* out) const {
  switch (channels_) {
    case 1:
      return copyPixels(row, offsets_.data(), count_, kBytes<1>, out);
    case 2:
      return copyPixels(row, offsets_.data(), count_, kBytes<2>, out);
    case 3:
      return copyPixels(row, offsets_.data(), count_, kBytes<3>, out);
    case 4:
      return copyPixels(row, offsets_.data(), count_, kBytes<4>, out);
    default:
      return copyPixels(row, offsets_.data(), count_, static_cast<size_t>(channels_), out);
  }
}

inline void ColumnPicker::pickPairs(const uint8_t* row, int i, cv::v_int16x8& bytes,
                                    cv::v_int16x8& next) const {
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);
  // One 16-bit load fetches a byte and its successor; in little-endian order the first is the low
  // half, which the mask and shift below rely on.
  const auto pair = [row, offsets = offsets_.data() + i](int k) {
    uint16_t value;
    std::memcpy(&value, row + offsets[k], sizeof(value));
    return value;
  };
  const cv::v_uint16x8 pairs(pair(0), pair(1), pair(2), pair(3), pair(4), pair(5), pair(6),
                             pair(7));
  bytes = cv::v_reinterpret_as_s16(pairs & cv::v_setall_u16(0xFF));
  next = cv::v_reinterpret_as_s16(pairs >> 8);
}

void ColumnPicker::pickTwo(const uint8_t* rowA, const uint8_t* rowB, uint8_t* outA,
                           uint8_t* outB) const {
  // Rows one byte apart are interleaved, so one load serves both. Swapping rows and outputs
  // together leaves a single order to handle.
  if (rowA == rowB + 1) {
    std::swap(rowA, rowB);
    std::swap(outA, outB);
  }
  if (rowB != rowA + 1) {
    pick(rowA, outA);
    pick(rowB, outB);
    return;
  }
  // Works in eights even at the end, so the offsets must be readable and both outputs writable up
  // to the next multiple of 8.
  for (int i = 0; i < count_; i += kHalfBlock) {
    cv::v_int16x8 a, b;
    pickPairs(rowA, i, a, b);
    cv::v_pack_u_store(outA + i, a);
    cv::v_pack_u_store(outB + i, b);
  }
}

NearestSampler::NearestSampler(const PixelPlane& plane, const SampleGrid& grid)
    : plane_(plane), rows_(grid.y), columns_(plane, grid.x.count, [&](int i) {
        return nearestIndex(grid.x(i), plane.size.width);
      }) {}

LinearSampler::LinearSampler(const PixelPlane& plane, const SampleGrid& grid)
    : plane_(plane),
      rows_(grid.y),
      length_(grid.x.count * plane.channels),
      padded_(paddedToBlocks(length_)),
      leftColumns_(plane, grid.x.count,
                   [&](int i) { return linearTap(grid.x(i), plane.size.width).index; }),
      weights_(padded_),
      neighbours_(2 * static_cast<size_t>(padded_)),
      cache_(2 * static_cast<size_t>(padded_)) {
  int16_t* weight = weights_.data();
  for (int i = 0; i < grid.x.count; ++i) {
    // Each channel gets its own copy of the weight, because the vector loops run over values and
    // not over pixels.
    weight = std::fill_n(weight, plane.channels, linearTap(grid.x(i), plane.size.width).weight);
  }
  std::fill(weight, weights_.data() + padded_, 0);
}

// Rows are cached by parity, so y and y + 1 never evict each other and sampleRow can hold both
// pointers. Output rows at 1.2 and 1.7 both use rows 1 and 2, which are computed once. A pointer
// is good until another row of the same parity is requested.
const int16_t* LinearSampler::interpolatedRow(int y) {
  const int count = padded_;
  int16_t* out = cache_.data() + (y % 2 == 0 ? 0 : count);
  if (std::exchange(cachedRow_[y % 2], y) == y) return out;

  const uint8_t* row = plane_.row(y);
  const int16_t* weights = weights_.data();
  // A plane one pixel wide has no right neighbour, so the pixel is paired with itself.
  const int toRight = plane_.size.width > 1 ? plane_.step : 0;
  if (toRight == 1) {
    for (int i = 0; i < count; i += kHalfBlock) {
      cv::v_int16x8 left, right;
      leftColumns_.pickPairs(row, i, left, right);
      cv::v_store(out + i, lerp(left, right, cv::v_load(weights + i)));
    }
    return out;
  }

  uint8_t* left = neighbours_.data();
  uint8_t* right = left + count;
  leftColumns_.pick(row, left);
  leftColumns_.pick(row + toRight, right);
  for (int i = 0; i < count; i += kHalfBlock) {
    cv::v_store(out + i,
                lerp(loadWidened(left + i), loadWidened(right + i), cv::v_load(weights + i)));
  }
  return out;
}

void LinearSampler::sampleRow(int j, uint8_t* out) {
  const LinearTap tap = linearTap(rows_(j), plane_.size.height);
  const int16_t* upper = interpolatedRow(tap.index);
  // Weight 0 makes the lower row irrelevant, and in a plane of height 1 it does not exist.
  const int16_t* lower = tap.weight == 0 ? upper : interpolatedRow(tap.index + 1);
  const cv::v_int16x8 weight = cv::v_setall_s16(tap.weight);
  const auto blend = [=](int i) {
    return lerp(cv::v_load(upper + i), cv::v_load(lower + i), weight);
  };
  writeBlocks<1>(out, length_, [=](int i, uint8_t* block) {
    cv::v_store(block, cv::v_pack_u(blend(i), blend(i + kHalfBlock)));
  });
}

}  // namespace tcv
