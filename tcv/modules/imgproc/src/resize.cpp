/*
 * Resizes a matrix, or a fractional rectangle of it, by nearest, linear or area sampling. The
 * overload with scale factors works out the target size and the source rectangle and hands over to
 * the overload that takes a rectangle. That one copies if nothing is scaled, may exchange linear
 * and area, and then runs a row sampler or resizeArea. Area averages go to cv::resize when the
 * rectangle lies on whole pixels, and otherwise to a loop that weights partly covered pixels.
 */
#include "tcv/imgproc/resize.h"

#include <cfloat>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "tcv/base/error.h"
#include "tcv/core/arithm.h"
#include "tcv/core/geometry.h"
#include "tcv/imgproc/sampling.h"

namespace tcv {
namespace {

// The tolerance is absolute: from 2 upwards neighbouring doubles lie further apart than
// DBL_EPSILON, so there only equal values pass.
bool nearly(double a, double b) { return std::abs(a - b) < DBL_EPSILON; }
bool isWhole(double value) { return nearly(value, roundToInt(value)); }

// The terms are added in another order than for frames, which can show in the last bit.
SampleAxis matrixAxis(double origin, double step, int count) {
  // Positions count from pixel centres, hence the -0.5. With origin 0 and step 2 the first one is
  // 0.5, midway between pixels 0 and 1.
  return {(origin - 0.5) + step * 0.5, step, count};
}

template <typename Sampler>
void sample(const cv::Mat& src, const SampleGrid& grid, cv::Mat& dst) {
  // The pixel size also serves as the channel count: a sampler sees single bytes, so a 16-bit
  // pixel with 3 channels travels as 6.
  const int pixelBytes = static_cast<int>(src.elemSize());
  Sampler sampler(
      {src.data, static_cast<ptrdiff_t>(src.step[0]), src.size(), pixelBytes, pixelBytes}, grid);
  for (int j = 0; j < dst.rows; ++j) sampler.sampleRow(j, dst.ptr(j));
}

// cv::resize cannot start or end within a pixel.
void averageFractionalAreas(const cv::Mat& src, const cv::Rect2d& srect, cv::Mat& dst) {
  const int cn = src.channels();
  const cv::Size2d cellSize(srect.width / dst.cols, srect.height / dst.rows);
  cv::Mat values;
  convertTo(src, values, CV_32F);
  cv::Mat means(dst.size(), CV_64FC(cn), cv::Scalar());
  for (int j = 0; j < dst.rows; ++j) {
    for (int i = 0; i < dst.cols; ++i) {
      const cv::Point2d corner(srect.x + i * cellSize.width, srect.y + j * cellSize.height);
      // Dividing by the area of the clipped cell keeps the shares adding up to 1 if rounding
      // pushes the last cell over the edge.
      const cv::Rect2d cell = clipRect(cv::Rect2d(corner, cellSize), src.size());
      auto* mean = means.ptr<double>(j, i);
      for (int y = truncToInt(cell.y); y < src.rows && y < cell.br().y; ++y) {
        for (int x = truncToInt(cell.x); x < src.cols && x < cell.br().x; ++x) {
          // A cell from 0.5 to 2.0 takes 1/3 of its mean from pixel 0 and 2/3 from pixel 1.
          const double share = intersectionArea(cell, cv::Rect2d(x, y, 1, 1)) / cell.area();
          for (int c = 0; c < cn; ++c) mean[c] += share * values.ptr<float>(y, x)[c];
        }
      }
    }
  }
  convertTo(means, dst, dst.depth());
}

void resizeArea(const cv::Mat& src, const cv::Rect2d& srect, bool integralFactors, cv::Mat& dst) {
  const int depth = src.depth();
  TCV_ASSERT(depth == CV_8U || depth == CV_16U || depth == CV_16S);
  TCV_ASSERT(integralFactors || src.channels() <= 4);
  if (integralFactors ||
      (isWhole(srect.x) && isWhole(srect.y) && isWhole(srect.width) && isWhole(srect.height))) {
    cv::resize(src(roundFields(srect)), dst, dst.size(), 0, 0, cv::INTER_AREA);
  } else {
    averageFractionalAreas(src, srect, dst);
  }
}

}  // namespace

void resize(const cv::Mat& src, cv::Mat& dst, cv::Size dsize, double fx, double fy,
            int interpolation) {
  const cv::Size ssize = src.size();
  TCV_ASSERT(ssize.area() > 0);
  TCV_ASSERT(dsize.area() > 0 || (fx > 0 && fy > 0));
  if (dsize.area() == 0) {
    dsize = roundSize({ssize.width * fx, ssize.height * fy});
    TCV_ASSERT(dsize.area() > 0);
  } else {
    fx = static_cast<double>(dsize.width) / ssize.width;
    fy = static_cast<double>(dsize.height) / ssize.height;
  }
  // Rounding the target size changes the part that is read: 10 pixels at 0.33 give 3, which cover
  // 3 / 0.33 = 9.09 pixels. At 0.37 they give 4, which would need 10.8, so the source width is the
  // limit.
  const cv::Rect2d srect(0, 0, std::min<double>(dsize.width / atLeastEpsilon(fx), ssize.width),
                         std::min<double>(dsize.height / atLeastEpsilon(fy), ssize.height));
  tcv::resize(src, dst, srect, dsize, interpolation);
}

void resize(const cv::Mat& src, cv::Mat& dst, const cv::Rect2d& srect, cv::Size dsize,
            int interpolation) {
  const int depth = src.depth();
  TCV_ASSERT(depth < CV_32F);
  TCV_ASSERT(!src.empty() && !dsize.empty());
  TCV_ASSERT(hasArea(srect) && inSize(srect, src.size()));
  cv::Mat source = src;
  dst.create(dsize, source.type());
  // create() keeps a buffer that already fits, and then the output would overwrite pixels still to
  // be read.
  if (dst.datastart == source.datastart) source = source.clone();

  const bool wholeOrigin = isWhole(srect.x) && isWhole(srect.y);
  if (wholeOrigin && nearly(srect.width, dsize.width) && nearly(srect.height, dsize.height)) {
    return source(roundFields(srect)).copyTo(dst);
  }

  const double sx = srect.width / dsize.width;
  const double sy = srect.height / dsize.height;
  // Area averaging is kept only if neither axis is enlarged. The next test needs both steps to be
  // 2, so it cannot undo this choice.
  if (interpolation == kInterArea && (sx < 1 || sy < 1)) interpolation = kInterLinear;
  // Halving from a whole origin weights four pixels equally, which is an area mean. It must be
  // decided before the switch, where linear accepts 8-bit data only but area also takes 16-bit
  // data.
  if (interpolation == kInterLinear && wholeOrigin && nearly(sx, 2) && nearly(sy, 2)) {
    interpolation = kInterArea;
  }

  const SampleGrid grid{matrixAxis(srect.x, sx, dsize.width),
                        matrixAxis(srect.y, sy, dsize.height)};
  switch (interpolation) {
    case kInterNearest:
      return sample<NearestSampler>(source, grid, dst);
    case kInterLinear:
      TCV_ASSERT(depth == CV_8U);
      return sample<LinearSampler>(source, grid, dst);
    case kInterArea:
      return resizeArea(source, srect, wholeOrigin && isWhole(sx) && isWhole(sy), dst);
    default:
      TCV_FATAL(kBadArgument, "Unknown interpolation method");
  }
}

}  // namespace tcv
