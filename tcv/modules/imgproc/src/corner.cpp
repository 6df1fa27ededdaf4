/*
 * Rates each pixel of a gray image as a corner, and offers a separate small float filter.
 * cornerEigenValsVecs turns the source into products of gradients, averages them over 3 x 3 pixels
 * in the same matrix and puts each pixel's three means through the chosen measure. The averaging
 * has to come in between: for the products of one single gradient, a * b - c * c is 0.
 */
#include "tcv/imgproc/corner.h"

#include <cstdint>

#include "tcv/base/error.h"
#include "tcv/core/rounding.h"
#include "tcv/imgproc/smooth.h"

namespace tcv {
namespace {

// (gx², gy², gx gy) of a quarter of the Sobel gradient; 0 on the border and outside the mask.
cv::Mat gradientProducts(const cv::Mat& src, const cv::Mat& mask) {
  cv::Mat products(src.size(), CV_32SC3, cv::Scalar());
  for (int y = 1; y < src.rows - 1; ++y) {
    const uint8_t* above = src.ptr(y - 1);
    const uint8_t* here = src.ptr(y);
    const uint8_t* below = src.ptr(y + 1);
    const uint8_t* wanted = mask.empty() ? nullptr : mask.ptr(y);
    auto* out = products.ptr<int32_t>(y);
    for (int x = 1, end = src.cols - 1; x < end; ++x) {
      // A masked pixel keeps its zeros, so it also adds nothing to the means of its neighbours.
      if (wanted && !wanted[x]) continue;
      const auto column = [&](int i) { return above[i] + 2 * here[i] + below[i]; };
      const auto row = [&](const uint8_t* p) { return p[x - 1] + 2 * p[x] + p[x + 1]; };
      // A difference of at most 1020 either way shrinks to at most 255, so no product exceeds
      // 65025. The shift rounds down: -5 becomes -2.
      const int gx = (column(x + 1) - column(x - 1)) >> 2;
      const int gy = (row(below) - row(above)) >> 2;
      out[3 * x] = gx * gx;
      out[3 * x + 1] = gy * gy;
      out[3 * x + 2] = gx * gy;
    }
  }
  return products;
}

// The measures take the means of gx², gy² and gx gy as unsigned values, which wrap.
uint32_t harris(uint32_t a, uint32_t b, uint32_t c, double k) {
  // The square wraps and is then read as signed: a + b = 50000 gives 2500000000, which turns into
  // -1794967296, and with a positive k the last term then raises the response.
  const auto traceSquared = static_cast<int32_t>((a + b) * (a + b));
  return a * b - c * c - static_cast<uint32_t>(truncToInt(k * traceSquared));
}

// With s and d for half the sum and half the difference of a and b, the smaller eigenvalue is s -
// sqrt(d² + c²). This takes s² - (d² + c²) instead and needs no root: a = 100, b = 60, c = 20 give
// 6400 - (400 + 400) = 5600. A negative difference wraps, but its square comes out the same.
uint32_t minEigenVal(uint32_t a, uint32_t b, uint32_t c) {
  const uint32_t sum = (a >> 1) + (b >> 1);
  const uint32_t difference = (a >> 1) - (b >> 1);
  return sum * sum - (difference * difference + c * c);
}

// The three inputs may be three rows or one row at three offsets, so this serves both directions
// of filter3x3f.
void filter3(const float* s0, const float* s1, const float* s2, const float* kernel, float* out,
             int count) {
  const float k0 = kernel[0], k1 = kernel[1], k2 = kernel[2];
  const bool isDifference = k0 == -1 && k1 == 0 && k2 == 1;
  for (int i = 0; i < count; ++i) {
    out[i] = isDifference ? s2[i] - s0[i] : k0 * s0[i] + k1 * s1[i] + k2 * s2[i];
  }
}

}  // namespace

void cornerEigenValsVecs(const cv::Mat& src, cv::Mat& dst, const cv::Mat& mask, int op, double k,
                         int borderType) {
  TCV_ASSERT(src.type() == CV_8UC1);
  TCV_ASSERT(mask.empty() || (mask.type() == CV_8UC1 && mask.size() == src.size()));
  if (op != kHarrisMeasure && op != kMinEigenValMeasure) return;

  cv::Mat products = gradientProducts(src, mask);
  boxFilter3x3(products, products, CV_32S, true, borderType);
  dst.create(products.size(), CV_32S);
  if (dst.empty()) return;
  for (int y = 0; y < dst.rows; ++y) {
    const auto* p = products.ptr<uint32_t>(y);
    const uint8_t* wanted = mask.empty() ? nullptr : mask.ptr(y);
    auto* out = dst.ptr<uint32_t>(y);
    // `p` advances in the loop header, so masked pixels are stepped over as well.
    for (int x = 0, end = dst.cols; x < end; ++x, p += 3) {
      out[x] = wanted && !wanted[x]   ? 0
               : op == kHarrisMeasure ? harris(p[0], p[1], p[2], k)
                                      : minEigenVal(p[0], p[1], p[2]);
    }
  }
}

void cornerHarrisInt(const cv::Mat& src, cv::Mat& dst, const cv::Mat& mask, int /*blockSize*/,
                     double k, int borderType) {
  cornerEigenValsVecs(src, dst, mask, kHarrisMeasure, k, borderType);
}

void cornerMinEigenValInt(const cv::Mat& src, cv::Mat& dst, const cv::Mat& mask, int borderType) {
  cornerEigenValsVecs(src, dst, mask, kMinEigenValMeasure, 0, borderType);
}

void filter3x3f(const float* src, size_t srcStep, float* dst, size_t dstStep, int width, int height,
                const float* kx, const float* ky, float* buffer) {
  if ((!kx && !ky) || (kx && width < 3)) return;
  // Steps are turned into whole floats, so they have to be multiples of sizeof(float).
  const auto sourceRow = [&](int y) { return src + y * (srcStep / sizeof(float)); };
  for (int y = 0; y < (ky ? height - 2 : height); ++y) {
    float* out = dst + y * (dstStep / sizeof(float));
    const float* row = sourceRow(y);
    if (ky) {
      // Without `kx` the vertical pass writes straight to the output, and `buffer` is not touched.
      float* combined = kx ? buffer : out;
      filter3(row, sourceRow(y + 1), sourceRow(y + 2), ky, combined, width);
      row = combined;
    }
    // Output column x combines columns x to x + 2 of `row`. With both kernels, a source 10 wide
    // and 8 high gives 8 by 6.
    if (kx) filter3(row, row + 1, row + 2, kx, out, width - 2);
  }
}

}  // namespace tcv
