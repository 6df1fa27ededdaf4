/*
 * Finds the peak of a float response map and measures how far it stands out from its surroundings.
 * analyzeResponse runs the whole chain: one pass yields the integral and the peak, computePSR
 * compares the peak with the area around it, and a centroid can refine the position. computePSR
 * can also be used at a chosen point, but the integral must have been built from the same
 * response. `peak` is both input and output there: a value that is not positive asks for it to be
 * measured.
 */
#include "tracker/cc_response.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "otutils.h"
#include "tcv/core/geometry.h"

namespace tolvane {
namespace {

constexpr double kMinScaledDeviation = 0.055;
constexpr int kCentroidRadius = 3;

// `p` may be anywhere, so the corners are formed as doubles.
cv::Rect clippedWindow(cv::Point p, cv::Point lead, cv::Size extent, cv::Size map) {
  // `lead` is the distance from the window's top left corner to `p`. With p.x = 2, a lead of 4 and
  // an extent of 9, the window starts at -2 and is clipped to columns 0 to 6.
  const cv::Rect2d window(cv::Point2d(p) - cv::Point2d(lead), cv::Size2d(extent));
  return tcv::roundFields(tcv::clipRect(window, map));
}

cv::Rect windowAround(cv::Point p, cv::Point radius, cv::Size map) {
  return clippedWindow(p, radius, {2 * radius.x + 1, 2 * radius.y + 1}, map);
}

// On a map 64 wide, divisor 16 gives radius 4 and 9 columns, and divisor 8 gives radius 8 and 17
// columns. The least radius of 1 keeps neighbours in the window on tiny maps.
cv::Rect peakWindow(cv::Point p, cv::Size map, double divisor) {
  const cv::Point radius(std::max(1, tcv::roundToInt(map.width / divisor)),
                         std::max(1, tcv::roundToInt(map.height / divisor)));
  return windowAround(p, radius, map);
}

float highestIn(const cv::Mat& response, const cv::Rect& window) {
  return windowMax(response, window.x, window.y, window.width, window.height);
}

double sumOfSquares(const float* first, const float* last, float mean) {
  double sum = 0;
  for (; first < last; ++first) sum += (*first - mean) * (*first - mean);
  return sum;
}

// Of the differences from `mean` over `region` without `window`.
double sidelobeSumOfSquares(const cv::Mat& response, const cv::Rect& region, const cv::Rect& window,
                            float mean) {
  double sum = 0;
  for (int y = region.y; y < region.br().y; ++y) {
    const float* row = response.ptr<float>(y);
    if (y < window.y || y >= window.br().y) {
      sum += sumOfSquares(row + region.x, row + region.br().x, mean);
    } else {
      // The window is stepped over by summing the runs to its left and right. Where it touches the
      // region's edge, that run is empty and adds nothing.
      sum += sumOfSquares(row + region.x, row + window.x, mean);
      sum += sumOfSquares(row + window.br().x, row + region.br().x, mean);
    }
  }
  return sum;
}

}  // namespace

void analyzeResponse(const cv::Mat& response, cv::Mat& integral, double* peak, double* psr,
                     cv::Point2d* offset, double scale, bool subPixel) {
  cv::Point pos;
  integralAndPeak(response, integral, &pos, peak);
  *psr = computePSR(response, integral, pos.x, pos.y, peak, scale);
  cv::Point2d position = pos;
  if (subPixel) subPixelCentroid(&position, response, pos.x, pos.y);
  *offset = position - cv::Point2d(cv::Point(response.cols / 2, response.rows / 2));
}

void integralAndPeak(const cv::Mat& response, cv::Mat& integral, cv::Point* pos, double* peak) {
  const int width = response.cols;
  // The extra row and column of zeros let the sum over a rectangle at the map's edge be formed
  // like any other.
  integral.create(response.rows + 1, width + 1, CV_32F);
  std::fill_n(integral.ptr<float>(), width + 1, 0.f);
  // Starting from 0 with a strict comparison, a map without positive values reports its centre and
  // a peak of 0. Among equal peaks the first in row order wins.
  float highest = 0;
  *pos = {width / 2, response.rows / 2};
  for (int y = 0; y < response.rows; ++y) {
    const float* row = response.ptr<float>(y);
    const float* above = integral.ptr<float>(y);
    float* sums = integral.ptr<float>(y + 1);
    float rowSum = sums[0] = 0;
    for (int x = 0; x < width; ++x) {
      rowSum += row[x];
      sums[x + 1] = above[x + 1] + rowSum;
      if (row[x] > highest) {
        highest = row[x];
        *pos = {x, y};
      }
    }
  }
  *peak = highest;
}

double computePSR(const cv::Mat& response, const cv::Mat& integral, int px, int py, double* peak,
                  double scale) {
  const cv::Point p(px, py);
  const cv::Size map = response.size();
  cv::Rect window = peakWindow(p, map, 16);
  // Happens when the point lies outside the map by more than the radius. `*peak` is then left as
  // the caller set it.
  if (window.empty()) return 0;
  if (scale > 0) window = peakWindow(p, map, 8);

  // As large as the map but centred on the point, then clipped. On a map 64 wide a peak at column
  // 32 takes in all columns, one at column 0 only 0 to 31.
  const cv::Rect region = clippedWindow(p, {map.width / 2, map.height / 2}, map, map);
  // At least 1, because the window can fill the whole region and the count is a divisor.
  const int count = std::max(region.area() - window.area(), 1);
  const double sidelobeSum =
      integralSum<float, double>(integral, region) - integralSum<float, double>(integral, window);
  // Clamped first, since converting a double beyond the range of float is undefined.
  const auto mean =
      static_cast<float>(std::clamp(sidelobeSum / count, -double{FLT_MAX}, double{FLT_MAX}));
  const double deviation = std::sqrt(sidelobeSumOfSquares(response, region, window, mean) / count);
  if (!(*peak > 0)) *peak = highestIn(response, window);

  // A sidelobe that is flat but high must not make the peak look distinct.
  double spread = std::max(tcv::atLeastEpsilon(mean), deviation);
  // The scale multiplies the ratio after the floor is applied. With mean 0.1, deviation 0.02, peak
  // 0.9 and scale 4, the spread is 0.1 / 4 = 0.025 and the result 0.8 / 0.025 = 32.
  if (scale > 0) spread = std::max(spread, kMinScaledDeviation) / scale;
  return (*peak - mean) / spread;
}

double psrAtRect(const cv::Mat& response, const cv::Mat& integral, const cv::Rect2d& r,
                 double* peak) {
  *peak = -1;
  // The -1 set above makes computePSR look up the highest value near this centre, and remains if
  // the centre is too far outside the map.
  const cv::Point centre = tcv::roundPoint(tcv::centreOf(r));
  return computePSR(response, integral, centre.x, centre.y, peak, kUnscaledPsr);
}

// Does no clipping, so the rectangle must lie within the map. An empty one, or one without
// positive values, gives 0.
float windowMax(const cv::Mat& response, int x, int y, int w, int h) {
  float highest = 0;
  for (int row = y; row < y + h; ++row) {
    const float* values = response.ptr<float>(row);
    for (int col = x; col < x + w; ++col) highest = std::max(highest, values[col]);
  }
  return highest;
}

double windowMaxAround(const cv::Mat& response, cv::Point p) {
  return highestIn(response, peakWindow(p, response.size(), 16));
}

// Averages the positions in a window of up to 7 by 7, weighted by the response. Values of 1 at
// column 10 and 3 at column 11 give 43 / 4 = 10.75. Negative values count as 0, as they would push
// the centroid away from the peak.
void subPixelCentroid(cv::Point2d* out, const cv::Mat& response, int px, int py) {
  const cv::Rect window =
      windowAround({px, py}, {kCentroidRadius, kCentroidRadius}, response.size());
  double mass = 0;
  cv::Point2d moment;
  for (int y = window.y; y < window.br().y; ++y) {
    double rowMass = 0;
    for (int x = window.x; x < window.br().x; ++x) {
      const float value = std::max(response.ptr<float>(y)[x], 0.f);
      rowMass += value;
      moment.x += static_cast<float>(x) * value;
    }
    mass += rowMass;
    moment.y += y * rowMass;
  }
  *out = moment / tcv::atLeastEpsilon(mass);
}

// The window that computePSR leaves out when its scale is not positive.
void peakWindow16(cv::Rect* out, cv::Point p, int W, int H) { *out = peakWindow(p, {W, H}, 16); }

// The window it leaves out when the scale is positive.
void peakWindow8(cv::Rect* out, cv::Point p, int W, int H) { *out = peakWindow(p, {W, H}, 8); }

}  // namespace tolvane
