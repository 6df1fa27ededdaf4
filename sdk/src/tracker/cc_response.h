// Reads a correlation response (CV_32F, template size): where its peak is, how high, and how far it
// stands out from the sidelobe. A peak at the centre (W / 2, H / 2) means no displacement.
#pragma once

#include <opencv2/core.hpp>

namespace tolvane {

struct ResponsePeak {
  cv::Mat response_;  // shares the buffer of the filter's response
  cv::Mat integral;
  cv::Point2d offset;  // of the peak from the centre, in template pixels
  double psr = 0;      // peak-to-sidelobe ratio
  double peak = 0;
};

// The `scale` that asks computePSR for the plain ratio.
constexpr double kUnscaledPsr = -1.0;

void analyzeResponse(const cv::Mat& response, cv::Mat& integral, double* peak, double* psr,
                     cv::Point2d* offset, double scale, bool subPixel);

// The peak is the first occurrence of the maximum, or 0 at the centre if no value is positive.
void integralAndPeak(const cv::Mat& response, cv::Mat& integral, cv::Point* pos, double* peak);

// The ratio at (px, py). A *peak that is not positive is replaced by the maximum near that point;
// if the point is too far outside the map for that, the result is 0 and *peak stays. A positive
// `scale` doubles the peak window, puts a floor under the denominator and multiplies the ratio.
double computePSR(const cv::Mat& response, const cv::Mat& integral, int px, int py, double* peak,
                  double scale);

// The ratio and the peak at the centre of `r`. *peak is -1 if that is far outside the map.
double psrAtRect(const cv::Mat& response, const cv::Mat& integral, const cv::Rect2d& r,
                 double* peak);

// Never below 0.
float windowMax(const cv::Mat& response, int x, int y, int w, int h);
double windowMaxAround(const cv::Mat& response, cv::Point p);

// The centroid of the positive values within three pixels; (0, 0) if there are none.
void subPixelCentroid(cv::Point2d* out, const cv::Mat& response, int px, int py);

// What lies within a sixteenth, or an eighth, of the map's size from `p`, clipped to the map.
void peakWindow16(cv::Rect* out, cv::Point p, int W, int H);
void peakWindow8(cv::Rect* out, cv::Point p, int W, int H);

}  // namespace tolvane
