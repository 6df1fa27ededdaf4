// The arithmetic of the correlation filters: feature planes, their spectra and products of spectra.
//
// A feature map of C planes of H x W is one CV_32F matrix of C * H rows; its spectrum is a CV_32FC2
// matrix of the same size with the full transform of each plane in that plane's place. All matrices
// of floats are continuous. Outputs keep their buffers while their size stays the same.
#pragma once

#include <opencv2/core.hpp>

namespace tolvane {

// One plane for each channel of an 8-bit gray or BGR patch: window * (p - 128) / 255.
void patchToFeatures(cv::Mat& dst, const cv::Mat& patch, const cv::Mat& window);

// The same stacking without a window: p / 255 - 0.5.
void patchToPlanes(cv::Mat& dst, const cv::Mat& patch);

// The planes are square.
void applyWindow(cv::Mat& planes, const cv::Mat& window);

void dftChannels(cv::Mat& dst, const cv::Mat& src, int H);

// num_k = yf * conj(xf_k) for each plane, and den as from computeFilterEnergy.
void computeFilterTerms(int W, int H, cv::Mat& num, cv::Mat& den, const cv::Mat& yf,
                        const cv::Mat& xf);

// den = the sum over the planes of |xf_k|^2, a real H x W matrix.
void computeFilterEnergy(int W, int H, cv::Mat& den, const cv::Mat& xf);

// Divides every whole plane of `spec` by the real den + lambda.
void divideSpectrum(cv::Mat& spec, const cv::Mat& den, double lambda);

// c = a * b and c += a * b, element by element, with b conjugated if asked.
void mulSpectrumBlock(const cv::Mat& a, const cv::Mat& b, cv::Mat& c, bool conjB);
void accSpectrumBlock(const cv::Mat& a, const cv::Mat& b, cv::Mat& c, bool conjB);

// One plane: the sum of the products of the planes of xf and yf.
void mulSpectrums(int H, const cv::Mat& xf, const cv::Mat& yf, cv::Mat& out, bool conjB);

// c = a * b / d, and 0 where d is 0.
void mulDivSpectrums(cv::Mat& c, const cv::Mat& a, const cv::Mat& b, const cv::Mat& d);

// Turns the numerator `h` into the spectrum of the filter whose spatial support is the non-zero
// part of `mask`. An empty mask constrains nothing.
void solveMaskedFilter(cv::Mat& h, const cv::Mat& den, double lambda, const cv::Mat& mask);

// The Gaussian kernel between one feature map and every cyclic shift of another.
class GaussianKernel {
 public:
  // `kf` receives the spectrum of the kernel map. With yv and yvf empty, x is compared with itself.
  void apply(cv::Mat& kf, double sigma, int W, int H, const cv::Mat& xv, const cv::Mat& xvf,
             const cv::Mat& yv, const cv::Mat& yvf);

 private:
  cv::Mat crossSpectrum_;
  cv::Mat kernelMap_;
};

// (a . b + eps) / (|a| |b| + eps)
double normalizedCorrelation(const cv::Mat& a, const cv::Mat& b, double eps);

// A Gaussian bell over W x H. With `even` the four centre elements share the maximum.
cv::Mat gaussianLabel(int W, int H, double sigma, bool even);

}  // namespace tolvane
