// Corner responses of CV_8UC1 images in 32-bit integers. The arithmetic wraps on very strong
// gradients, and the callers' thresholds are set on those wrapped values.
#pragma once

#include <cstddef>

#include <opencv2/core/mat.hpp>

namespace tcv {

enum CornerMeasure : int { kMinEigenValMeasure = 0, kHarrisMeasure = 1 };

// `dst` becomes CV_32S, and 0 where the CV_8U `mask`, unless empty, is 0. The block is 3 x 3
// whatever `blockSize` says.
void cornerHarrisInt(const cv::Mat& src, cv::Mat& dst, const cv::Mat& mask, int blockSize, double k,
                     int borderType);
void cornerMinEigenValInt(const cv::Mat& src, cv::Mat& dst, const cv::Mat& mask, int borderType);

// The body of both. An `op` that is no CornerMeasure leaves `dst` alone.
void cornerEigenValsVecs(const cv::Mat& src, cv::Mat& dst, const cv::Mat& mask, int op, double k,
                         int borderType);

// A separable 3-tap filter without a border: `kx` takes two columns off the output and `ky` two
// rows. Either may be null. Steps are in bytes; with both kernels `buffer` holds `width` floats.
void filter3x3f(const float* src, size_t srcStep, float* dst, size_t dstStep, int width, int height,
                const float* kx, const float* ky, float* buffer);

}  // namespace tcv
