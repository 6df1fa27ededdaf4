/*
 * Computes element-wise sums, differences and scaled conversions of matrices. Elements of 8 and 16
 * bits wrap around on overflow, which the code here does itself on their unsigned bits; wider ones
 * go to OpenCV. A scalar operand first becomes a filled matrix, so that wrapping sums have a
 * single path. Conversion saturates instead: each row is widened to float or double, scaled, and
 * then rounded into the destination's type.
 */
#include "tcv/core/arithm.h"

#include <cstdint>
#include <functional>

#include <opencv2/core.hpp>

#include "tcv/base/alloc.h"
#include "tcv/base/error.h"
#include "tcv/core/rounding.h"

namespace tcv {
namespace {

// Calls `body` with a value of the depth's element type.
template <typename Body>
void withElementType(int depth, Body body) {
  switch (depth) {
    case CV_8U:
      return body(uint8_t());
    case CV_8S:
      return body(int8_t());
    case CV_16U:
      return body(uint16_t());
    case CV_16S:
      return body(int16_t());
    case CV_32S:
      return body(int32_t());
    case CV_32F:
      return body(float());
    case CV_64F:
      return body(double());
    default:
      TCV_FATAL(kBadDepth, "");
  }
}

// Goes through a row of `Work`, so that there is a loop for each depth and not for each pair.
template <typename Work>
void convertRows(const cv::Mat& src, cv::Mat& dst, Work alpha, Work beta) {
  // A source row passes through `row` whole before any of it is written, so `src` and `dst` may be
  // the same matrix.
  const int length = src.cols * src.channels();
  ScratchBuffer<Work> buffer(length);
  for (int y = 0; y < src.rows; ++y) {
    withElementType(src.depth(), [=, &src, row = buffer.data()](auto element) {
      const auto* in = src.ptr<decltype(element)>(y);
      for (int i = 0; i < length; ++i) row[i] = static_cast<Work>(in[i]) * alpha + beta;
    });
    withElementType(dst.depth(), [=, &dst, row = buffer.data()](auto element) {
      auto* out = dst.ptr<decltype(element)>(y);
      for (int i = 0; i < length; ++i) out[i] = saturateTo<decltype(element)>(row[i]);
    });
  }
}

// Signed and unsigned elements wrap to the same bits, so `Bits` is the unsigned type for both.
template <typename Bits, typename Operation>
void combineRows(const cv::Mat& a, const cv::Mat& b, cv::Mat& dst, Operation operation) {
  // Small elements are promoted to int and the cast keeps the low bits: in 8 bits 200 + 100 gives
  // 44, and 10 - 20 gives 246, which read as signed is -10.
  const int length = a.cols * a.channels();
  for (int y = 0; y < a.rows; ++y) {
    const Bits* left = a.ptr<Bits>(y);
    const Bits* right = b.ptr<Bits>(y);
    Bits* out = dst.ptr<Bits>(y);
    for (int i = 0; i < length; ++i) out[i] = static_cast<Bits>(operation(left[i], right[i]));
  }
}

// Relies on OpenCV's numbering, where CV_8U, CV_8S, CV_16U and CV_16S come before the other
// depths.
bool wraps(const cv::Mat& m) { return m.depth() <= CV_16S; }

template <typename Operation>
void combineWrapping(const cv::Mat& a, const cv::Mat& b, cv::Mat& dst, const cv::Mat& mask,
                     Operation operation) {
  TCV_ASSERT(a.size() == b.size() && a.type() == b.type());
  if (a.empty()) return dst.release();
  cv::Mat everywhere;
  // With a mask the result first goes to a matrix of its own, so that copyTo can leave the other
  // pixels of a fitting `dst` as they were.
  cv::Mat& result = mask.empty() ? dst : everywhere;
  result.create(a.size(), a.type());
  if (a.elemSize1() == 1) {
    combineRows<uint8_t>(a, b, result, operation);
  } else {
    combineRows<uint16_t>(a, b, result, operation);
  }
  if (!mask.empty()) everywhere.copyTo(dst, mask);
}

// The scalar, rounded and wrapped to the element type, in every pixel of a matrix like `model`.
cv::Mat filledLike(const cv::Mat& model, cv::Scalar value) {
  // For 8-bit unsigned elements 300 becomes 44, and 250 + 44 wraps to 38, the same as 550 modulo
  // 256.
  withElementType(model.depth(), [&](auto element) {
    for (double& c : value.val) c = static_cast<decltype(element)>(roundToInt(c));
  });
  return cv::Mat(model.size(), model.type(), value);
}

}  // namespace

void add(const cv::Mat& a, const cv::Mat& b, cv::Mat& dst, const cv::Mat& mask) {
  wraps(a) ? combineWrapping(a, b, dst, mask, std::plus()) : cv::add(a, b, dst, mask);
}

void add(const cv::Mat& a, const cv::Scalar& b, cv::Mat& dst, const cv::Mat& mask) {
  wraps(a) ? tcv::add(a, filledLike(a, b), dst, mask) : cv::add(a, b, dst, mask);
}

void subtract(const cv::Mat& a, const cv::Mat& b, cv::Mat& dst, const cv::Mat& mask) {
  wraps(a) ? combineWrapping(a, b, dst, mask, std::minus()) : cv::subtract(a, b, dst, mask);
}

void subtract(const cv::Mat& a, const cv::Scalar& b, cv::Mat& dst, const cv::Mat& mask) {
  wraps(a) ? tcv::subtract(a, filledLike(a, b), dst, mask) : cv::subtract(a, b, dst, mask);
}

void subtract(const cv::Scalar& a, const cv::Mat& b, cv::Mat& dst, const cv::Mat& mask) {
  wraps(b) ? tcv::subtract(filledLike(b, a), b, dst, mask) : cv::subtract(a, b, dst, mask);
}

void convertTo(const cv::Mat& src, cv::Mat& dst, int depth, double alpha, double beta) {
  // This header keeps the pixels alive when `dst` is `src` itself and `create` reallocates it.
  const cv::Mat source = src;
  depth = depth < 0 ? source.depth() : CV_MAT_DEPTH(depth);
  dst.create(source.size(), CV_MAKETYPE(depth, source.channels()));
  if (source.empty()) return;

  // A float holds whole numbers exactly only up to 2^24, so 16777217 would become 16777216; 8-bit
  // and 16-bit elements fit.
  const auto exceedsFloat = [](int d) { return d == CV_32S || d == CV_64F; };
  if (exceedsFloat(source.depth()) || exceedsFloat(depth)) {
    convertRows(source, dst, alpha, beta);
  } else {
    convertRows(source, dst, static_cast<float>(alpha), static_cast<float>(beta));
  }
}

}  // namespace tcv
