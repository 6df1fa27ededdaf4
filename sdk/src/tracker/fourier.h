// The two-dimensional Fourier transform of a real plane. The template sizes that the engines use
// (powers of two from 8 to 64) have a routine of their own, several times faster than cv::dft and
// free of allocation; other sizes go to OpenCV. Matrices are continuous.
#pragma once

#include <opencv2/core.hpp>

namespace tolvane {

// From CV_32F to the full CV_32FC2 spectrum.
void forwardDft(const cv::Mat& plane, cv::Mat& spectrum);

// The inverse, scaled, of a conjugate-symmetric spectrum.
void inverseDft(const cv::Mat& spectrum, cv::Mat& plane);

}  // namespace tolvane
