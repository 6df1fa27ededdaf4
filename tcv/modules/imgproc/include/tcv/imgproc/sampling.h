// The row machinery under every resizer: where an output pixel lies in the source, and how a row of
// such pixels is fetched, nearest or bilinear. Only the bytes of the pixels asked for are read.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include <opencv2/core/mat.hpp>

#include "tcv/base/alloc.h"
#include "tcv/core/rounding.h"
#include "tcv/imgproc/blocks.h"

namespace tcv {

// The source positions of `count` output pixels along one axis; source pixel k has its centre at k.
struct SampleAxis {
  double first;
  double step;
  int count;

  double operator()(int i) const { return first + step * i; }
};

struct SampleGrid {
  SampleAxis x;
  SampleAxis y;
};

// The nearest of `length` pixels; ties go up.
inline int nearestIndex(double position, int length) {
  return std::clamp(truncToInt(position + 0.5), 0, length - 1);
}

// Pixels of `channels` adjacent bytes each, `step` bytes apart.
struct PixelPlane {
  const uint8_t* data;
  ptrdiff_t pitch;
  cv::Size size;
  int step;
  int channels;

  const uint8_t* row(int y) const { return data + y * pitch; }
};

// Picks the same columns out of any row.
class ColumnPicker {
 public:
  // Output pixel i comes from column `columnOf(i)` of the plane.
  template <typename ColumnOf>
  ColumnPicker(const PixelPlane& plane, int count, ColumnOf columnOf)
      : count_(count), channels_(plane.channels), offsets_(paddedToBlocks(count)) {
    for (int i = 0; i < count; ++i) offsets_[i] = columnOf(i) * plane.step;
    std::fill(offsets_.data() + count, offsets_.data() + paddedToBlocks(count), 0);
  }

  // Writes exactly the pixels, with no gaps between them.
  void pick(const uint8_t* row, uint8_t* out) const;

  // For two rows of single bytes, which is quicker if they interleave. Writes whole blocks.
  void pickTwo(const uint8_t* rowA, const uint8_t* rowB, uint8_t* outA, uint8_t* outB) const;

 private:
  friend class LinearSampler;

  // Output pixels i to i + 7 of a row of single bytes, and the byte after each of them.
  void pickPairs(const uint8_t* row, int i, cv::v_int16x8& bytes, cv::v_int16x8& next) const;

  int count_;
  int channels_;
  ScratchBuffer<uint32_t> offsets_;
};

class NearestSampler {
 public:
  NearestSampler(const PixelPlane& plane, const SampleGrid& grid);

  // Writes exactly the pixels of output row j.
  void sampleRow(int j, uint8_t* out) const {
    columns_.pick(plane_.row(nearestIndex(rows_(j), plane_.size.height)), out);
  }

 private:
  PixelPlane plane_;
  SampleAxis rows_;
  ColumnPicker columns_;
};

// Interpolates along the rows and then between them, with 11-bit weights, rounding down each time.
// A plane that is one pixel wide or high is constant in that direction.
class LinearSampler {
 public:
  LinearSampler(const PixelPlane& plane, const SampleGrid& grid);

  // Writes exactly the pixels of output row j.
  void sampleRow(int j, uint8_t* out);

 private:
  const int16_t* interpolatedRow(int y);

  PixelPlane plane_;
  SampleAxis rows_;
  int length_;  // of an output row, in bytes
  int padded_;
  ColumnPicker leftColumns_;
  ScratchBuffer<int16_t> weights_;     // of the right neighbour, for each output byte
  ScratchBuffer<uint8_t> neighbours_;  // a row of left ones, then a row of right ones

  // The last even and the last odd source row, interpolated along the row.
  ScratchBuffer<int16_t, 4096> cache_;
  int cachedRow_[2] = {-1, -1};
};

}  // namespace tcv
