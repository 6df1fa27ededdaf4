#include "kernels/bilinear_resize.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <utility>

#include "kernels/op_result.h"

namespace face_engine {
namespace {

constexpr int kMaxChannels = 4;

// The destination is made in strips of this many columns, so that all buffers fit the stack.
constexpr int kStripWidth = 128;

// Bytes in fixed point: weights have 11 fractional bits, the rows between the two passes 7.
struct ByteArithmetic {
  using Pixel = uint8_t;
  using Wide = int16_t;

  static Wide weight(float share) { return static_cast<Wide>(std::lround(share * 2048)); }
  static Wide across(Pixel a, Wide wa, Pixel b, Wide wb) {
    return static_cast<Wide>((a * wa + b * wb) >> 4);
  }
  static Pixel down(Wide a, Wide wa, Wide b, Wide wb) {
    return static_cast<Pixel>((((a * wa) >> 16) + ((b * wb) >> 16) + 2) >> 2);
  }
};

struct FloatArithmetic {
  using Pixel = float;
  using Wide = float;

  static float weight(float share) { return share; }
  static float across(float a, float wa, float b, float wb) { return a * wa + b * wb; }
  static constexpr auto& down = across;
};

// The two source columns or rows that make one of the destination's.
template <typename Arithmetic>
struct Taps {
  Taps() = default;
  Taps(int index, int sourceExtent, int extent) {
    const double scale = static_cast<double>(sourceExtent) / extent;
    const float position = std::max(static_cast<float>((index + 0.5) * scale - 0.5), 0.0f);
    const int whole = static_cast<int>(position);
    const float share = whole < sourceExtent - 1 ? position - static_cast<float>(whole) : 1.0f;
    second = std::min(whole + 1, sourceExtent - 1);
    first = std::max(second - 1, 0);
    firstWeight = Arithmetic::weight(1 - share);
    secondWeight = Arithmetic::weight(share);
  }

  int first;
  int second;
  typename Arithmetic::Wide firstWeight;
  typename Arithmetic::Wide secondWeight;
};

// Interleaved pixels in rows without gaps.
template <typename Pixel>
struct Image {
  Pixel* pixels;
  int channels;
  int width;
  int height;

  Pixel* row(int y) const { return pixels + static_cast<ptrdiff_t>(y) * width * channels; }
};

template <typename Arithmetic, typename Pixel>
void resizeStrip(const Image<const Pixel>& from, const Image<Pixel>& to, int left, int width) {
  using Wide = typename Arithmetic::Wide;
  const int channels = from.channels;
  Taps<Arithmetic> columns[kStripWidth];
  for (int x = 0; x < width; ++x) columns[x] = {left + x, from.width, to.width};

  const auto resizeRow = [&](int y, Wide* out) {
    for (int x = 0; x < width; ++x) {
      const Taps<Arithmetic>& taps = columns[x];
      const Pixel* a = from.row(y) + taps.first * channels;
      const Pixel* b = from.row(y) + taps.second * channels;
      for (int c = 0; c < channels; ++c) {
        *out++ = Arithmetic::across(a[c], taps.firstWeight, b[c], taps.secondWeight);
      }
    }
  };

  Wide buffers[2][kStripWidth * kMaxChannels];
  Wide* upper = buffers[0];
  Wide* lower = buffers[1];
  int lowerRow = -1;  // the source row in `lower`; `upper` holds the one before it
  for (int y = 0; y < to.height; ++y) {
    const Taps<Arithmetic> rows(y, from.height, to.height);
    if (rows.second != lowerRow) {
      std::swap(upper, lower);
      if (rows.first != lowerRow) resizeRow(rows.first, upper);
      resizeRow(rows.second, lower);
      lowerRow = rows.second;
    }
    Pixel* out = to.row(y) + left * channels;
    for (int i = 0; i < width * channels; ++i) {
      out[i] = Arithmetic::down(upper[i], rows.firstWeight, lower[i], rows.secondWeight);
    }
  }
}

template <typename Arithmetic, typename Pixel = typename Arithmetic::Pixel>
void resizeImage(const Image<const Pixel>& from, const Image<Pixel>& to) {
  for (int left = 0; left < to.width; left += kStripWidth) {
    resizeStrip<Arithmetic>(from, to, left, std::min(kStripWidth, to.width - left));
  }
}

}  // namespace

int resize_bytes_bilinear(const uint8_t* source, int channels, int sourceWidth, int sourceHeight,
                          uint8_t* destination, int width, int height) {
  if (!source || !destination) return kResizeNull;
  if (channels != 1 && channels != 3 && channels != 4) {
    std::printf("input_channel = %d : not implemented!\n", channels);
    return kResizeBadParams;
  }
  if (std::min({sourceWidth, sourceHeight, width, height}) < 1) return kResizeBadParams;
  resizeImage<ByteArithmetic>({source, channels, sourceWidth, sourceHeight},
                              {destination, channels, width, height});
  return kOpOk;
}

int resize_planes_bilinear(const float* source, int channels, int sourceWidth, int sourceHeight,
                           float* destination, int width, int height) {
  if (!source || !destination) return kResizeNull;
  if (std::min({sourceWidth, sourceHeight, width, height}) < 1) return kResizeBadParams;
  if (sourceWidth == width && sourceHeight == height) {
    std::copy_n(source, channels * width * height, destination);
    return kOpOk;
  }
  for (int c = 0; c < channels; ++c) {
    resizeImage<FloatArithmetic>(
        {source + c * sourceWidth * sourceHeight, 1, sourceWidth, sourceHeight},
        {destination + c * width * height, 1, width, height});
  }
  return kOpOk;
}

}  // namespace face_engine
