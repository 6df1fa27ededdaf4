/*
 * Trains, blends and applies a correlation filter in the frequency domain. After setFeatures has
 * supplied a patch, train starts the averages and the filter afresh, update blends the patch in,
 * and detect leaves a response map in the work state. computeTerms and detect each switch on the
 * mode and must agree on what num and den mean. initLabels has to run before training, because
 * each mode learns towards yf.
 */
#include "tracker/corr_filter_model.h"

#include <cmath>

#include "otutils.h"
#include "tcv/utils/gaussian.h"
#include "tcv/utils/hanning.h"
#include "tracker/complex_lanes.h"

namespace tolvane {
namespace {

// Walks the matrix as one flat array, so the spectrum must be continuous and have a single complex
// plane.
void addToRealParts(const cv::Mat& spectrum, double addend, cv::Mat& sum) {
  sum.create(spectrum.size(), CV_32FC2);
  const float* in = spectrum.ptr<float>();
  float* out = sum.ptr<float>();
  forEachLane(spectrum.rows * spectrum.cols, [=](auto lanes, int i) {
    auto value = lanes.loadComplex(in, i);
    value.re += lanes.all(static_cast<float>(addend));
    lanes.store(out, i, value);
  });
}

// The filter that the current patch alone would give. False for an unknown mode.
bool computeTerms(const CorrFilterModel& m, FilterWorkState& s, const CorrFilterParams& p,
                  cv::Mat& num, cv::Mat& den) {
  switch (m.mode) {
    // num pairs yf with kf, and den pairs kf with kf + lambda, so lambda is already inside den and
    // detect does not add it again.
    case FilterMode::kGaussianKernel:
      s.kernel.apply(s.kf, p.kernelSigma, p.templW, p.templH, m.x, m.xf, {}, {});
      addToRealParts(s.kf, p.lambda, s.kfl);
      mulSpectrumBlock(s.yf, s.kf, num, false);
      mulSpectrumBlock(s.kf, s.kfl, den, false);
      return true;
    // Here lambda is left out of the terms; detect brings it in when it divides.
    case FilterMode::kLinear:
      computeFilterTerms(p.templW, p.templH, num, den, s.yf, m.xf);
      return true;
    case FilterMode::kMaskedLinear:
      computeFilterTerms(p.templW, p.templH, num, den, s.yf, m.xf);
      solveMaskedFilter(num, den, p.lambda, m.mask);
      return true;
  }
  return false;
}

}  // namespace

// Deep copies, because x and cf share the tracker's patch, and averages that shared it too would
// change with the next one.
void CorrFilterModel::train(FilterWorkState& s, const CorrFilterParams& p) {
  x.copyTo(mx);
  xf.copyTo(mxf);
  cf.copyTo(mcf);
  computeTerms(*this, s, p, num, den);
}

void CorrFilterModel::update(FilterWorkState& s, const CorrFilterParams& p, double rate) {
  if (rate < 0) rate = p.learningRate;
  addWeighted_32f(mx, x, rate);
  addWeighted_32f(mxf, xf, rate);
  addWeighted_32f(mcf, cf, rate);
  // The new terms go to the work state so that num and den still hold what was learnt when they
  // are blended.
  if (!computeTerms(*this, s, p, s.numNew, s.denNew)) return;
  addWeighted_32f(num, s.numNew, rate);
  // The masked filter is already a quotient.
  if (mode != FilterMode::kMaskedLinear) addWeighted_32f(den, s.denNew, rate);
}

void CorrFilterModel::detect(FilterWorkState& s, const CorrFilterParams& p) const {
  switch (mode) {
    case FilterMode::kGaussianKernel:
      s.kernel.apply(s.kf, p.kernelSigma, p.templW, p.templH, x, xf, mx, mxf);
      mulDivSpectrums(s.respF, s.kf, num, den);
      break;
    case FilterMode::kLinear:
      mulSpectrums(p.templH, xf, num, s.respF, false);
      divideSpectrum(s.respF, den, p.lambda);
      break;
    case FilterMode::kMaskedLinear:
      mulSpectrums(p.templH, xf, num, s.respF, false);
      break;
    // An unknown mode gives a flat zero response instead of the one left from the previous call.
    default:
      s.respF = cv::Mat::zeros(p.templH, p.templW, CV_32FC2);
  }
  cv::idft(s.respF, s.resp, cv::DFT_SCALE | cv::DFT_REAL_OUTPUT);
}

void setFeatures(CorrFilterModel& m, const cv::Mat& features, const cv::Mat& colourFeatures) {
  m.x = features;
  m.cf = colourFeatures;
  // The colour features are three stacked planes, so a third of their rows is the height of one
  // plane: 216 / 3 = 72.
  dftChannels(m.xf, m.x, colourFeatures.rows / 3);
}

void makeWindow(cv::Size size, cv::Mat& window, bool hann) {
  window = hann ? tcv::hanningWindow2D(size.width, size.height) : cv::Mat(size, CV_32F, 1.0);
}

void makeLabel(const CorrFilterParams& p, cv::Mat& label, cv::Mat& labelF, double factor) {
  tcv::gaussian2D(label, CV_32F, cv::Size(p.templW, p.templH), factor * p.labelSigmaFactor);
  cv::dft(label, labelF, cv::DFT_COMPLEX_OUTPUT);
}

// Needs targetW and targetH. A 37 x 37 target in a 72 x 72 template gives a factor of 74 / 72,
// about 1.03, which makeLabel multiplies by labelSigmaFactor to get about 0.064.
void initLabels(FilterWorkState& s, const CorrFilterParams& p, bool hann) {
  makeWindow({p.templW, p.templH}, s.window, hann);
  // The target's mean side, in half templates: the unit of the bell's width.
  makeLabel(p, s.label, s.yf, std::sqrt(4.0 * p.targetW * p.targetH / (p.templW * p.templH)));
}

bool isConfident(double peak, double psr, bool inside, int level) {
  const auto exceeds = [&](double minPeak, double minPsr) {
    return peak > minPeak && psr > minPsr;
  };
  // A PSR above 7.5 is enough by itself, even at the border; weaker ones need the rectangle inside
  // and a higher peak the lower they are.
  if (level <= 0) {
    return psr > 7.5 || (inside && (exceeds(0.08, 7) || exceeds(0.2, 6.5) || exceeds(0.22, 6)));
  }
  if (level <= 2) return exceeds(0.15, 9) || exceeds(0.2, 8.5) || exceeds(0.25, 8.25);
  // Peak and PSR make up for each other: at a peak of 0.2 the PSR must exceed 11, at 0.5 only 9.5.
  return psr > 20 || (exceeds(0.19, 9) && psr + 5 * peak > 12);
}

}  // namespace tolvane
