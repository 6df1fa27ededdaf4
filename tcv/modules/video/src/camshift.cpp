/*
 * Tracks a blob of weights by moving a window to their centre of mass until it settles. meanShift
 * sums the moments inside the window, moves it by the offset of the centroid from the window's
 * middle, and repeats. CamShift runs meanShift, widens the window, and fits an ellipse to the
 * second moments found there. The window and the optional box are then derived from the axes of
 * that ellipse.
 */
#include "tcv/video/camshift.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <utility>

#include <opencv2/imgproc.hpp>

#include "tcv/base/error.h"
#include "tcv/core/geometry.h"

namespace tcv {
namespace {

// About the window's top-left pixel.
struct FirstMoments {
  double m00, m10, m01;
};

// Integer weights are summed exactly in 64 bits, floating-point ones in double; `Sum` selects
// which.
template <typename T, typename Sum>
FirstMoments firstMoments(const cv::Mat& image, const cv::Rect& window) {
  Sum m00 = 0, m10 = 0, m01 = 0;
  for (int y = 0; y < window.height; ++y) {
    const T* row = image.ptr<T>(window.y + y, window.x);
    Sum weight = 0, weightedX = 0;
    for (int x = 0; x < window.width; ++x) {
      weight += row[x];
      weightedX += static_cast<Sum>(static_cast<unsigned>(x)) * row[x];
    }
    m00 += weight;
    m10 += weightedX;
    // y is constant along a row, so one multiplication per row is enough.
    m01 += weight * y;
  }
  return {static_cast<double>(m00), static_cast<double>(m10), static_cast<double>(m01)};
}

using MomentKernel = FirstMoments (*)(const cv::Mat&, const cv::Rect&);

MomentKernel findMomentKernel(int depth) {
  if (depth == CV_8U) return firstMoments<uint8_t, uint64_t>;
  if (depth == CV_16U) return firstMoments<uint16_t, uint64_t>;
  if (depth == CV_32F) return firstMoments<float, double>;
  if (depth == CV_64F) return firstMoments<double, double>;
  return nullptr;
}

// At least one pixel of the image: a window that has left it starts again from its centre.
cv::Rect keepInImage(const cv::Rect& window, cv::Size size) {
  const cv::Rect inside = clipRect(window, size);
  if (hasArea(inside)) return inside;
  return clipRect(cv::Rect(size.width / 2, size.height / 2, std::max(inside.width, 1),
                           std::max(inside.height, 1)),
                  size);
}

int shiftWithin(int position, double shift, int limit) {
  // The window must lie inside the image on entry, as keepInImage ensures; otherwise the clamp's
  // bounds do not describe a valid move.
  return position + std::clamp(roundToInt(shift), -position, limit - position);
}

// The ellipse with the same second moments as the weights.
struct Ellipse {
  double longAxis, shortAxis;
  double theta;
  double cosine, sine;
};

Ellipse fitEllipse(const cv::Moments& m) {
  const double a = m.mu20 / m.m00;
  const double b = m.mu11 / m.m00;
  const double c = m.mu02 / m.m00;
  // Half-angle form of the direction of greatest variance: with a equal to c and b positive it is
  // atan2(2b, 2b), or 45 degrees.
  const double theta = std::atan2(2 * b, a - c + std::sqrt(4 * b * b + (a - c) * (a - c)));
  const double cosine = std::cos(theta);
  const double sine = std::sin(theta);
  // Rounding can take the variance across a thin line below 0.
  const auto axis = [](double variance) { return 4 * std::sqrt(std::max(variance, 0.0)); };
  // A uniformly filled ellipse has a variance of 1/16 of the squared axis length, hence four
  // standard deviations: a variance of 25 gives an axis of 20.
  const double along = axis(a * cosine * cosine + 2 * b * cosine * sine + c * sine * sine);
  const double across = axis(a * sine * sine - 2 * b * cosine * sine + c * cosine * cosine);
  // With b = 0 and a < c the angle above degenerates to atan2(0, 0) = 0 although the weights stand
  // upright. Exchanging the axes turns it into 90 degrees.
  if (along < across) return {across, along, CV_PI / 2 - theta, sine, cosine};
  return {along, across, theta, cosine, sine};
}

// Start and length, on one axis of `limit` pixels, of a window that holds both projected axes.
std::pair<int, int> spanAround(int centre, double first, double second, int limit) {
  const double wanted = roundToInt(std::max(std::abs(first), std::abs(second))) + 2.0;
  // Near the far edge the window shrinks around its centre: centre 95 of 100 with 32 wanted gives
  // 90 to 100. Near the start it is shifted instead: centre 5 gives 0 to 32.
  const int length = truncToInt(std::min(wanted, 2.0 * (limit - centre)));
  const int start = std::max(0, centre - length / 2);
  return {start, std::min(length, limit - start)};
}

}  // namespace

int meanShift(const cv::Mat& probImage, cv::Rect& window, TermCriteria criteria) {
  TCV_ASSERT(probImage.channels() == 1 && !probImage.empty());
  const MomentKernel momentsOf = findMomentKernel(probImage.depth());
  if (!momentsOf) TCV_FATAL(kUnsupportedFormat, "");
  criteria.check(100, 1.0, INT_MAX, DBL_MAX);

  const cv::Size size = probImage.size();
  const cv::Size2d half = cv::Size2d(clipRect(window, size).size()) * 0.5;
  window = keepInImage(window, size);
  int iterations = 0;
  for (; iterations < criteria.maxCount; ++iterations) {
    const FirstMoments m = momentsOf(probImage, window);
    // Without any weight there is no centroid to divide for, so the window stays put.
    if (std::abs(m.m00) < DBL_EPSILON) break;

    // Moments count from the window's corner, so half its size is the resting point. In a window 4
    // wide with all weight in column 3, the shift is 3 - 2 = 1.
    const cv::Point2d shift(m.m10 / m.m00 - half.width, m.m01 / m.m00 - half.height);
    const cv::Point before = window.tl();
    window.x = shiftWithin(window.x, shift.x, size.width - window.width);
    window.y = shiftWithin(window.y, shift.y, size.height - window.height);
    // Leaving here skips the increment, so the last move is applied but not counted.
    if (shift.dot(shift) < criteria.epsilon * criteria.epsilon || window.tl() == before) break;
  }
  return iterations;
}

int CamShift(const cv::Mat& probImage, cv::Rect& window, TermCriteria criteria, double* box) {
  constexpr int kMargin = 10;
  const int iterations = tcv::meanShift(probImage, window, criteria);
  // The margin lets weights just outside the window take part in the fit, so the window can grow.
  // On the return of -1 below, the window keeps this widened size and `box` is untouched.
  window = clipRect(inflate(window, kMargin, kMargin), probImage.size());
  const cv::Moments m = cv::moments(probImage(window));
  if (std::abs(m.m00) < DBL_EPSILON) return -1;

  const Ellipse e = fitEllipse(m);
  const cv::Point centre = roundPoint({window.x + m.m10 / m.m00, window.y + m.m01 / m.m00});
  const auto [x, width] =
      spanAround(centre.x, e.longAxis * e.cosine, e.shortAxis * e.sine, probImage.cols);
  const auto [y, height] =
      spanAround(centre.y, e.longAxis * e.sine, e.shortAxis * e.cosine, probImage.rows);
  window = {x, y, width, height};

  if (box) {
    box[0] = x;
    box[1] = y;
    box[2] = e.shortAxis;
    box[3] = e.longAxis;
    // The quarter turn measures the angle from the vertical: a horizontal long axis gives 90, an
    // upright one 0. Adding 360 keeps the argument of fmod positive.
    box[4] = std::fmod((e.theta + CV_PI / 2) * 180 / CV_PI + 360, 180);
  }
  return iterations;
}

}  // namespace tcv
