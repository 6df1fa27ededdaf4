/*
 * Builds Gaussian windows as the outer product of two one-dimensional bells, so that exp runs once
 * per row and column instead of once per pixel. The other entry points forward to the gaussian2D
 * that takes a size.
 */
#include "tcv/utils/gaussian.h"

#include <cmath>

#include "tcv/base/alloc.h"
#include "tcv/base/error.h"
#include "tcv/core/rounding.h"

namespace tcv {
namespace {

void fillBell(double* bell, int n, double sigma) {
  const int even = n - n % 2;
  const double variance = atLeastEpsilon(sigma * sigma);
  for (int i = 0; i < n; ++i) {
    // Five values give t = -1, -0.5, 0, 0.5, 1; four give -1, -0.5, 0, 0.5, so an even bell is not
    // symmetric. A single value is the peak.
    const double t = even > 0 ? 2.0 / even * i - 1 : 0;
    bell[i] = std::exp(-0.5 * t * t / variance);
  }
}

template <typename T>
void fillOuterProduct(cv::Mat& dst, const double* across, const double* down) {
  for (int y = 0; y < dst.rows; ++y) {
    T* row = dst.ptr<T>(y);
    for (int x = 0; x < dst.cols; ++x) row[x] = static_cast<T>(across[x] * down[y]);
  }
}

}  // namespace

void gaussian1D(cv::Mat& dst, int dsttype, int n, double sigma) {
  TCV_ASSERT(dsttype == CV_32F || dsttype == CV_64F);
  // An empty request is handled here because gaussian2D asserts an area.
  n > 0 ? gaussian2D(dst, dsttype, cv::Size(n, 1), sigma) : dst.release();
}

void gaussian2D(cv::Mat& dst, int dsttype, cv::Size nsamples, double sigma) {
  TCV_ASSERT_WITH(nsamples.area() > 0, nsamples);
  TCV_ASSERT(dsttype == CV_32F || dsttype == CV_64F);
  dst.create(nsamples, dsttype);
  ScratchBuffer<double> across(nsamples.width);
  ScratchBuffer<double> down(nsamples.height);
  fillBell(across.data(), nsamples.width, sigma);
  fillBell(down.data(), nsamples.height, sigma);
  const auto fill = dsttype == CV_32F ? fillOuterProduct<float> : fillOuterProduct<double>;
  fill(dst, across.data(), down.data());
}

void gaussian2D(cv::Mat& dst, int dsttype, int n, double sigma) {
  gaussian2D(dst, dsttype, cv::Size(n, n), sigma);
}

}  // namespace tcv
