// Vector code takes rows in blocks of 16 pixels. A row's last, partial block goes through a local
// copy, so that no kernel needs a scalar twin and none touches memory beyond an image.
#pragma once

#include <cstdint>
#include <cstring>

#include <opencv2/core.hpp>
#include <opencv2/core/hal/intrin.hpp>

namespace tcv {

constexpr int kBlock = 16;

// The room that a working row needs in order to be read and written in whole blocks.
constexpr int paddedToBlocks(int count) { return (count + kBlock - 1) / kBlock * kBlock; }

// Fills exactly `width` pixels. `kernel(i, out)` writes the whole block that starts at pixel i.
template <int kChannels, typename Kernel>
void writeBlocks(uint8_t* dst, int width, Kernel kernel) {
  uint8_t last[kBlock * kChannels];
  for (int i = 0; i < width; i += kBlock, dst += sizeof(last)) {
    const bool whole = width - i >= kBlock;
    kernel(i, whole ? dst : last);
    if (!whole) return void(std::memcpy(dst, last, static_cast<size_t>(width - i) * kChannels));
  }
}

// The same for a kernel `(in, out)` over a source row without padding, which may be `dst`.
template <int kSrcChannels, int kDstChannels, typename Kernel>
void mapBlocks(const uint8_t* src, uint8_t* dst, int width, Kernel kernel) {
  uint8_t last[kBlock * kSrcChannels] = {};
  writeBlocks<kDstChannels>(dst, width, [&](int i, uint8_t* out) {
    const uint8_t* in = src + static_cast<size_t>(i) * kSrcChannels;
    const bool whole = width - i >= kBlock;
    if (!whole) std::memcpy(last, in, static_cast<size_t>(width - i) * kSrcChannels);
    kernel(whole ? in : last, out);
  });
}

// Eight bytes as signed 16-bit lanes.
inline cv::v_int16x8 loadWidened(const uint8_t* bytes) {
  return cv::v_reinterpret_as_s16(cv::v_load_expand(bytes));
}

}  // namespace tcv
