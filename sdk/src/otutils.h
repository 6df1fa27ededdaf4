// Image utilities that the trackers share: cutting patches, blending models, contrast, fitting a
// box to a probability image, and gray-level statistics. Images are 8-bit with one channel, and
// integrals CV_32S, unless a comment says otherwise.
#pragma once

#include <algorithm>
#include <array>
#include <optional>

#include <opencv2/core.hpp>

#include "tcv/fourcc/fourcc.h"

namespace tolvane {

// The shift, 0 to 15, with which `blend` learns at about that rate.
int learningRateToShift(double rate);

// The padding that a target gets on top of the usual for its size relative to the image: from 0,
// for a quarter of the image or more, to 0.5 for a tiny one.
double smallTargetPadding(double relativeSize);

// The rectangle with its edges rounded, if it then has an area and lies in an image of that size.
std::optional<cv::Rect> boxInImage(const cv::Rect2d& rect, cv::Size imageSize);

enum CropFlag : int {
  kCropGray = 1,        // instead of BGR
  kCropRandomFill = 2,  // instead of zeros, unless the rectangle is nearly as large as the frame
  kCropBilinear = 4,    // instead of nearest neighbour
};

// Scales `rect` of the frame to `size` and fills what lies outside the frame. False, with `dst`
// untouched, when less than a pixel is inside. kCropRandomFill needs `rng`.
bool cropFromFrame(cv::Mat& dst, const tcv::FourccBuffer& frame, const cv::Rect2d& rect,
                   cv::Size size, int flags, cv::RNG* rng = nullptr);

// The image may have any number of channels.
void fillRandomOutside(cv::Mat& image, const cv::Rect& inner, cv::RNG& rng);

// dst = dst * (1 - alpha) + src * alpha, for matrices of one size and type and alpha from 0 to 1.
void addWeighted_8u(cv::Mat& dst, const cv::Mat& src, double alpha);
void addWeighted_16u(cv::Mat& dst, const cv::Mat& src, double alpha);
void addWeighted_32f(cv::Mat& dst, const cv::Mat& src, double alpha);
void addWeighted_64f(cv::Mat& dst, const cv::Mat& src, double alpha);

// The sum over a rectangle that lies in the image, for an integral with elements of type T.
template <typename T = int, typename Sum = T>
Sum integralSum(const cv::Mat& integral, const cv::Rect& roi) {
  const T* top = integral.ptr<T>(roi.y) + roi.x;
  const T* bottom = integral.ptr<T>(roi.y + roi.height) + roi.x;
  return static_cast<Sum>(bottom[roi.width]) - bottom[0] - top[roi.width] + top[0];
}

// The size of the image that an integral was made of.
inline cv::Size integralImageSize(const cv::Mat& integral) {
  return {std::max(integral.cols - 1, 0), std::max(integral.rows - 1, 0)};
}

// By how many standard deviations of its surroundings `roi` is brighter than they are. It is
// clipped to the image; if it is then tiny or the whole image, the result is 0 and `innerMean` is
// not written.
double roiContrast(const cv::Mat& image, const cv::Mat& integral, const cv::Rect& roi,
                   double* innerMean = nullptr);
double roiContrastBySums(const cv::Mat& image, const cv::Rect& roi, double* innerMean = nullptr);
// The same from known means, for a `roi` that lies in the image.
double contrastToSurround(const cv::Mat& image, const cv::Rect& roi, double innerMean,
                          double outerMean);

// Moves each edge of `box`, a pixel an iteration, outward over lines whose mean is above `high` or
// inward over lines whose mean is below `low`. `image` may be an integral. False if nothing is
// left.
bool refineBoxByEdges(const cv::Mat& image, cv::Rect& box, int low, int high, int maxIterations);

using GrayHistogram = std::array<int, 256>;

void grayHistogram(const cv::Mat& image, GrayHistogram& counts);
// Each output may be null.
void histogramMeanVariance(const GrayHistogram& counts, double* mean, double* variance, int* total);
double grayVariance(const cv::Mat& image);
// `squareIntegral` is CV_64F.
double roiVariance(const cv::Mat& sumIntegral, const cv::Mat& squareIntegral, const cv::Rect& roi);

// Maps the levels of `image`, over the reference's size, to the reference's mean and mean absolute
// deviation.
void matchIntensity(const cv::Mat& reference, cv::Mat& image);

}  // namespace tolvane
