/*
 * Builds a histogram around a point in which each pixel counts by its weight in a Gaussian kernel.
 * The kernel has to be set first, through init or setKernel; computeHistogram then adds its
 * weights to the bins named by a 2048-bin index image.
 */
#include "LocalWeightedHistogram.h"

#include <algorithm>
#include <climits>

#include "tcv/base/error.h"
#include "tcv/core/geometry.h"
#include "tcv/utils/gaussian.h"

namespace tolvane {
namespace {

constexpr bool is_even(int value) { return value % 2 == 0; }

void addWeights(const cv::Mat& index, const cv::Rect& area, const cv::Mat& kernel,
                cv::Point kernelCorner, uint32_t* bins) {
  const int width = area.width;
  for (int y = 0; y < area.height; ++y) {
    const int16_t* indices = index.ptr<int16_t>(area.y + y) + area.x;
    const uint8_t* weights = kernel.ptr(kernelCorner.y + y) + kernelCorner.x;
    for (int x = 0; x < width; ++x) bins[indices[x]] += weights[x];
  }
}

}  // namespace

void LocalWeightedHistogram::init(int numSamples, double sigma) {
  TCV_ASSERT(is_even(numSamples));
  setKernel(numSamples, sigma);
  // Leaves the bins in units of kernel weight, with a normaliser of 1 / kernelSum.
  options &= ~kNormalizeToTotal;
}

void LocalWeightedHistogram::setKernel(int n, double sigma) {
  kernel.release();
  kernelSum = 0;
  halfSize = std::max(n, 0) / 2;
  if (halfSize == 0) return;

  cv::Mat bell;
  tcv::gaussian2D(bell, CV_32F, n, sigma);
  kernel.create(n, n, CV_8U);
  const float* values = bell.ptr<float>();
  uint8_t* weights = kernel.ptr();
  int64_t sum = 0;
  for (size_t i = 0, count = kernel.total(); i < count; ++i) {
    // A bell value of 0.5 weighs 128; a value of 1 would give 256, one more than a byte holds,
    // hence the saturation.
    weights[i] = tcv::saturateTo<uint8_t>(values[i] * 256);
    sum += weights[i];
  }
  kernelSum = static_cast<int>(std::min<int64_t>(sum, INT_MAX));
}

void LocalWeightedHistogram::computeHistogram(CompactHistogram& hist, const cv::Mat& index,
                                              cv::Point centre, cv::Mat* patch) const {
  hist.reset<BinCode2048>();
  const int side = 2 * halfSize;
  const cv::Rect window = tcv::roundFields(tcv::rectAround<double>(centre, cv::Size(side, side)));
  const cv::Rect visible = tcv::clipRect(window, index.size());

  if (patch) {
    patch->create(window.size(), CV_16S);
    // Pixels beyond the image are marked -1, which is no bin.
    if (visible != window) patch->setTo(-1);
  }
  if (tcv::hasArea(visible)) {
    // A window starting at x = -3 is visible from x = 0, so its weights start at kernel column 3.
    const cv::Rect inWindow = visible - window.tl();
    addWeights(index, visible, kernel, inWindow.tl(), hist.bins());
    if (patch) index(visible).copyTo((*patch)(inWindow));
  }
  // The mass is the whole kernel's even when the window is clipped, so a target partly off the
  // image scores lower in comparisons.
  finishHistogram(hist, kernelSum);
}

}  // namespace tolvane
