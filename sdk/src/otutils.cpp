#include "otutils.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "tcv/base/error.h"
#include "tcv/core/geometry.h"
#include "tcv/fourcc/fourcc_resize.h"

namespace tolvane {
namespace {

// Calls visit(bytes, count) for each run of an 8-bit image outside `inner`: the rows above it, the
// rows below, what lies left of it, and what lies right of it.
template <typename Image, typename Visitor>
void forEachRunOutside(Image& image, const cv::Rect& inner, Visitor visit) {
  const cv::Point end = inner.br();
  const cv::Rect strips[] = {{0, 0, image.cols, inner.y},
                             {0, end.y, image.cols, image.rows - end.y},
                             {0, inner.y, inner.x, inner.height},
                             {end.x, inner.y, image.cols - end.x, inner.height}};
  const int channels = image.channels();
  for (const cv::Rect& strip : strips) {
    for (int y = strip.y; y < strip.y + strip.height; ++y) {
      visit(image.ptr(y) + strip.x * channels, strip.width * channels);
    }
  }
}

// Where `visible`, a part of `rect`, lies in a picture of `rect` that has the given size.
cv::Rect placeInOutput(const cv::Rect2d& visible, const cv::Rect2d& rect, cv::Size size) {
  const double scaleX = size.width / tcv::atLeastEpsilon(rect.width);
  const double scaleY = size.height / tcv::atLeastEpsilon(rect.height);
  const cv::Rect2d part = visible - rect.tl();
  const cv::Point first = tcv::roundPoint({part.x * scaleX, part.y * scaleY});
  const cv::Point last = tcv::roundPoint({part.br().x * scaleX, part.br().y * scaleY});
  return tcv::clipRect(cv::Rect(first, last), size);
}

// Replaces each element d of dst by mix(d, s), s being its counterpart in src.
template <typename T, typename Mix>
void mixInPlace(cv::Mat& dst, const cv::Mat& src, Mix mix) {
  TCV_ASSERT_WITH(src.size() == dst.size(), src, dst);
  const bool oneRun = dst.isContinuous() && src.isContinuous();
  const int runs = oneRun ? std::min(dst.rows, 1) : dst.rows;
  const int length = dst.cols * dst.channels() * (oneRun ? dst.rows : 1);
  for (int y = 0; y < runs; ++y) {
    T* d = dst.ptr<T>(y);
    const T* s = src.ptr<T>(y);
    for (int i = 0; i < length; ++i) d[i] = mix(d[i], s[i]);
  }
}

// `Wide` is twice as wide as T, and the weights have one bit less than T.
template <typename T, typename Wide>
void mixFixedPoint(cv::Mat& dst, const cv::Mat& src, double alpha) {
  constexpr int kBits = std::numeric_limits<T>::digits - 1;
  constexpr Wide kOne = 1 << kBits;
  const Wide srcWeight = tcv::saturateTo<T>(kOne * alpha);
  const Wide dstWeight = tcv::saturateTo<T>(kOne * (1 - alpha));
  mixInPlace<T>(dst, src, [=](Wide d, Wide s) {
    const auto sum = static_cast<Wide>(d * dstWeight + s * srcWeight + kOne / 2);
    // Both weights may have been rounded up.
    return static_cast<T>(std::min<Wide>(sum >> kBits, std::numeric_limits<T>::max()));
  });
}

template <typename T>
void mixFloating(cv::Mat& dst, const cv::Mat& src, double alpha) {
  const auto srcWeight = static_cast<T>(alpha);
  const auto dstWeight = static_cast<T>(1 - alpha);
  mixInPlace<T>(dst, src, [=](T d, T s) { return d * dstWeight + s * srcWeight; });
}

int pixelsOutside(const cv::Mat& image, const cv::Rect& roi) {
  return image.size().area() - roi.area();
}

double contrastFromSums(const cv::Mat& image, const cv::Rect& roi, double innerSum, double totalSum,
                        double* innerMean) {
  const double mean = innerSum / roi.area();
  if (innerMean) *innerMean = mean;
  return contrastToSurround(image, roi, mean, (totalSum - innerSum) / pixelsOutside(image, roi));
}

}  // namespace

int learningRateToShift(double rate) {
  constexpr int kMaxShift = 15;
  if (!(rate >= 3e-5)) return kMaxShift;
  if (rate >= 1) return 0;
  return std::min(tcv::roundToInt(std::log(1 / rate) * M_LOG2E), kMaxShift);
}

double smallTargetPadding(double relativeSize) {
  const double smallness = std::max(0.0, 1 / tcv::atLeastEpsilon(relativeSize) - 4);
  return (1 - std::exp(-smallness * smallness / 4)) / 2;
}

std::optional<cv::Rect> boxInImage(const cv::Rect2d& rect, cv::Size imageSize) {
  const cv::Rect box = tcv::roundEdges(rect);
  if (!tcv::hasArea(box) || !tcv::inSize(box, imageSize)) return std::nullopt;
  return box;
}

bool cropFromFrame(cv::Mat& dst, const tcv::FourccBuffer& frame, const cv::Rect2d& rect,
                   cv::Size size, int flags, cv::RNG* rng) {
  const cv::Rect2d visible = tcv::clipRect(rect, frame.size());
  if (visible.width < 1 || visible.height < 1 || size.empty()) return false;
  const cv::Rect whole({}, size);
  const cv::Rect window =
      tcv::inSize(rect, frame.size()) ? whole : placeInOutput(visible, rect, size);
  if (!tcv::hasArea(window)) return false;

  dst.create(size, flags & kCropGray ? CV_8UC1 : CV_8UC3);
  cv::Mat inside = dst(window);
  if (flags & kCropGray) {
    tcv::resizeToGray(frame, visible, inside, window.size(), flags & kCropBilinear);
  } else if (flags & kCropBilinear) {
    tcv::resizeToBGRLinear(frame, visible, inside, window.size());
  } else {
    tcv::resizeToBGRNN(frame, visible, inside, window.size());
  }
  if (window == whole) return true;

  if ((flags & kCropRandomFill) && rect.width < 0.75 * frame.width &&
      rect.height < 0.75 * frame.height) {
    TCV_ASSERT(rng != nullptr);
    fillRandomOutside(dst, window, *rng);
  } else {
    forEachRunOutside(dst, window, [](uint8_t* bytes, int count) { std::fill_n(bytes, count, 0); });
  }
  return true;
}

void fillRandomOutside(cv::Mat& image, const cv::Rect& inner, cv::RNG& rng) {
  forEachRunOutside(image, tcv::clipRect(inner, image.size()), [&rng](uint8_t* bytes, int count) {
    std::generate_n(bytes, count, [&rng] { return static_cast<uint8_t>(rng.next()); });
  });
}

void addWeighted_8u(cv::Mat& dst, const cv::Mat& src, double alpha) {
  TCV_ASSERT(src.depth() == CV_8U && src.type() == dst.type());
  mixFixedPoint<uint8_t, uint16_t>(dst, src, alpha);
}

void addWeighted_16u(cv::Mat& dst, const cv::Mat& src, double alpha) {
  TCV_ASSERT(src.depth() == CV_16U && src.type() == dst.type());
  mixFixedPoint<uint16_t, uint32_t>(dst, src, alpha);
}

void addWeighted_32f(cv::Mat& dst, const cv::Mat& src, double alpha) {
  TCV_ASSERT(src.depth() == CV_32F && src.type() == dst.type());
  mixFloating<float>(dst, src, alpha);
}

void addWeighted_64f(cv::Mat& dst, const cv::Mat& src, double alpha) {
  TCV_ASSERT(src.depth() == CV_64F && src.type() == dst.type());
  mixFloating<double>(dst, src, alpha);
}

double roiContrast(const cv::Mat& image, const cv::Mat& integral, const cv::Rect& roi,
                   double* innerMean) {
  const cv::Rect inner = tcv::clipRect(roi, image.size());
  if (inner.area() <= 9 || pixelsOutside(image, inner) == 0) return 0;
  return contrastFromSums(image, inner, integralSum(integral, inner),
                          integral.at<int>(image.rows, image.cols), innerMean);
}

double roiContrastBySums(const cv::Mat& image, const cv::Rect& roi, double* innerMean) {
  const cv::Rect inner = tcv::clipRect(roi, image.size());
  if (inner.empty() || pixelsOutside(image, inner) == 0) return 0;
  return contrastFromSums(image, inner, cv::sum(image(inner))[0], cv::sum(image)[0], innerMean);
}

double contrastToSurround(const cv::Mat& image, const cv::Rect& roi, double innerMean,
                          double outerMean) {
  const uint8_t level = tcv::saturateTo<uint8_t>(outerMean);
  uint64_t squares = 0;
  forEachRunOutside(image, roi, [&](const uint8_t* pixels, int count) {
    uint32_t run = 0;
    for (int i = 0; i < count; ++i) {
      const auto deviation = static_cast<int16_t>(pixels[i] - level);
      run += deviation * deviation;
    }
    squares += run;
  });
  const double variance = static_cast<double>(squares) / std::max(pixelsOutside(image, roi), 1);
  return (innerMean - outerMean) / tcv::atLeastEpsilon(std::sqrt(variance));
}

}  // namespace tolvane
