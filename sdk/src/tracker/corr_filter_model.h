// The learning core of the correlation trackers: a filter over stacked feature planes that is
// trained on one patch, blended with later ones and correlated with each new one.
#pragma once

#include <opencv2/core.hpp>

#include "tracker/ccutils.h"

namespace tolvane {

enum class FilterMode { kMaskedLinear = 0, kLinear = 1, kGaussianKernel = 2 };

struct CorrFilterParams {
  int templW = 72;
  int templH = 72;
  double lambda = 0.02;
  double kernelSigma = 0.2;
  double labelSigmaFactor = 0.0625;  // the label's width relative to the target's size
  double learningRate = 0.05;        // stands in for a negative rate
  int targetW = 0;                   // the target's size in template pixels
  int targetH = 0;
};

// What a tracker keeps beside the model. A name that ends in f or F is a spectrum.
struct FilterWorkState {
  cv::Mat window;
  cv::Mat label;  // the response that the filter learns to give
  cv::Mat yf;
  GaussianKernel kernel;
  cv::Mat kf;
  cv::Mat kfl;  // kf + lambda
  cv::Mat numNew;
  cv::Mat denNew;
  cv::Mat respF;
  cv::Mat resp;
};

// Engines own the models and lend them to their trackers. num, den, mx, mxf and mcf are what has
// been learnt; x, xf and cf are the current patch, given by setFeatures before each operation.
struct CorrFilterModel {
  void train(FilterWorkState& s, const CorrFilterParams& p);
  void update(FilterWorkState& s, const CorrFilterParams& p, double rate);
  // Leaves the response in s.resp.
  void detect(FilterWorkState& s, const CorrFilterParams& p) const;

  FilterMode mode = FilterMode::kGaussianKernel;
  cv::Mat num;
  cv::Mat den;
  cv::Mat mask;  // the support of kMaskedLinear: 8-bit, template size, or empty
  cv::Mat x;     // features
  cv::Mat xf;
  cv::Mat cf;  // colour features: always three planes
  cv::Mat mx;  // running averages of x, xf and cf
  cv::Mat mxf;
  cv::Mat mcf;
};

// The model shares the two matrices.
void setFeatures(CorrFilterModel& m, const cv::Mat& features, const cv::Mat& colourFeatures);

// A Hann window, or all ones.
void makeWindow(cv::Size size, cv::Mat& window, bool hann);
void makeLabel(const CorrFilterParams& p, cv::Mat& label, cv::Mat& labelF, double factor);
void initLabels(FilterWorkState& s, const CorrFilterParams& p, bool hann);

// Whether a response is trusted. `inside`: the located rectangle lies wholly in the frame. `level`
// is the number of frames for which the target has been lost; the test grows stricter with it.
bool isConfident(double peak, double psr, bool inside, int level);

// Release the matrices ahead of their owner's end.
inline void destroyWorkState(FilterWorkState& s) { s = {}; }
inline void destroyCorrFilterModel(CorrFilterModel& m) { m = {}; }

}  // namespace tolvane
