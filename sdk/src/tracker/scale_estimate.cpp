/*
 * Finds the change in a target's size by correlating along scale instead of position. Samples of
 * the target at a ladder of scales become the rows of a cube, each pixel being a feature, and a
 * Fourier transform down the columns gives the spectrum that learning and detection share.
 * Learning turns it into a numerator for each feature and one common denominator; detection
 * applies these and transforms back to one response per scale. setup must precede the rest, and
 * init fixes the sample size that update and detect rely on. evaluate reads the response left by
 * the last detection.
 */
#include "tracker/scale_estimate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>

#include "otutils.h"
#include "tcv/base/error.h"
#include "tcv/core/geometry.h"
#include "tcv/utils/gaussian.h"
#include "tcv/utils/hanning.h"
#include "tracker/complex_lanes.h"

namespace tolvane {

void ScaleEstimator::setup(const ScaleEstimatorParams& params) {
  params_ = params;
  const int n = params.nScales;
  window_ = tcv::hanningWindow1D(n);
  cv::Mat label;
  tcv::gaussian1D(label, CV_32F, n, params.labelSigma);
  cv::dft(label, labelSpectrum_, cv::DFT_COMPLEX_OUTPUT);

  scaleFactors_.resize(n);
  // The middle step is the unchanged size: with 33 scales and a ratio of 1.02, index 16 gives 1,
  // index 0 about 0.73 and index 32 about 1.37.
  for (int i = 0; i < n; ++i) scaleFactors_[i] = std::pow(params.scaleStep, i - n / 2);

  // The samples are real, so the frequencies above n / 2 mirror those below and need no rows: 33
  // scales take 17.
  basis_.create(n / 2 + 1, n, CV_32FC2);
  for (int k = 0; k < basis_.rows; ++k) {
    for (int i = 0; i < n; ++i) {
      // The remainder keeps the angle within one turn without changing the root, as whole turns
      // drop out: for k = 16 and i = 32, 512 becomes 17.
      const double angle = -2 * CV_PI * (k * i % n) / n;
      basis_.ptr<cv::Vec2f>(k)[i] = cv::Vec2d(std::cos(angle), std::sin(angle));
    }
  }
}

bool ScaleEstimator::init(const tcv::FourccBuffer& image, const cv::Rect2d& rect) {
  TCV_ASSERT(model_ != nullptr);
  // Set only here, so a new sampleSide from setup takes effect at the next init.
  sampleSize_ = {params_.sampleSide, params_.sampleSide};
  const cv::Mat spectrum = get_scalecube(image, rect);
  if (spectrum.empty()) return false;
  computeTerms(spectrum, *model_);
  return true;
}

bool ScaleEstimator::update(const tcv::FourccBuffer& image, const cv::Rect2d& rect, double rate) {
  if (!isTrained()) return false;
  const cv::Mat spectrum = get_scalecube(image, rect);
  if (spectrum.empty()) return false;
  computeTerms(spectrum, newTerms_);
  // Both terms must move at the same rate, since the filter is their quotient.
  addWeighted_32f(model_->num, newTerms_.num, rate);
  addWeighted_32f(model_->den, newTerms_.den, rate);
  return true;
}

bool ScaleEstimator::detect(const tcv::FourccBuffer& image, const cv::Rect2d& rect) {
  if (!isTrained()) return false;
  const cv::Mat spectrum = get_scalecube(image, rect);
  if (spectrum.empty()) return false;
  computeResponse(spectrum);

  const float* response = _response.ptr<float>();
  int best = -1;
  peak_ = 0;
  responseSum_ = 0;
  for (int i = 0; i < _response.cols; ++i) {
    responseSum_ += response[i];
    // The peak starts at zero, so only a positive response can win. If there is none, best stays
    // -1 and the scale is 1.
    if (response[i] > peak_) {
      peak_ = response[i];
      best = i;
    }
  }
  psr_ = psrAround(best, peak_);
  scale_ = best < 0 ? 1.0 : scaleFactors_[best];
  return true;
}

// Needs an earlier detection and a valid pointer for the peak. The maximum is sought up to five
// steps either side of the nearest scale, cut off at the ends: for index 2, over 0 to 7.
double ScaleEstimator::evaluate(double scale, double* peak) const {
  constexpr int kReach = 5;
  const auto snum = static_cast<int>(scaleFactors_.size());
  TCV_ASSERT(snum > 0 && !_response.empty());
  const int index = nearestScaleIndex(scale);
  const float* response = _response.ptr<float>();
  *peak = *std::max_element(response + std::max(index - kReach, 0),
                            response + std::min(index + kReach + 1, _response.cols));
  return psrAround(index, *peak);
}

// The matrix returned shares its data with spectrum_, so the next call overwrites it. Callers must
// finish with it before they cut new samples.
cv::Mat ScaleEstimator::get_scalecube(const tcv::FourccBuffer& image, const cv::Rect2d& rect) {
  const int n = params_.nScales;
  const int featureCount = sampleSize_.area() * (params_.colour ? 3 : 1);
  cube_.create(n, featureCount, CV_32F);
  // The window is zero at the two extreme scales.
  std::fill_n(cube_.ptr<float>(0), featureCount, 0.f);
  std::fill_n(cube_.ptr<float>(n - 1), featureCount, 0.f);

  for (int i = 1; i < n - 1; ++i) {
    const cv::Rect2d sample = tcv::centredIn(rect, rect.size() * scaleFactors_[i]);
    if (!cropFromFrame(patch, image, sample, sampleSize_, params_.colour ? 0 : kCropGray)) {
      return {};
    }
    // The loop below reads the pixels as one run, which gaps between rows would break.
    TCV_ASSERT(patch.isContinuous());
    const uint8_t* bytes = patch.ptr();
    const float weight = window_.ptr<float>()[i] / 255;
    float* features = cube_.ptr<float>(i);
    for (int j = 0; j < featureCount; ++j) {
      // Centring on 128 makes mid-gray zero; before the window is applied, values lie between
      // about -0.5 and 0.5.
      features[j] = static_cast<float>(bytes[j] - 128) * weight;
    }
  }
  transformCube();
  return spectrum_;
}

// With so few scales, and an awkward number of them, the direct sum beats a fast transform. The
// scales i and n - i share their cosines and have opposite sines, which halves it.
void ScaleEstimator::transformCube() {
  const int n = cube_.rows;
  const int featureCount = cube_.cols;
  spectrum_.create(basis_.rows, featureCount, CV_32FC2);
  const float* cube = cube_.ptr<float>();
  forEachLane(featureCount, [&](auto lanes, int j) {
    using Sum = Complex<typename decltype(lanes)::Real>;
    for (int k = 0; k < basis_.rows; ++k) {
      const cv::Vec2f* roots = basis_.ptr<cv::Vec2f>(k);
      // Scale 0 has no partner and its root is 1 at every frequency, so it enters as it is.
      Sum sum{lanes.load(cube, j), lanes.all(0)};
      // With 33 scales, 1 to 16 pair with 32 to 17. The sum of a pair takes the cosine and its
      // difference the sine.
      for (int i = 1; 2 * i < n; ++i) {
        const auto low = lanes.load(cube, i * featureCount + j);
        const auto high = lanes.load(cube, (n - i) * featureCount + j);
        sum.re += (low + high) * lanes.all(roots[i][0]);
        sum.im += (low - high) * lanes.all(roots[i][1]);
      }
      // An even count leaves the middle scale without a partner; its root is 1 or -1, so it adds
      // only to the real part.
      if (n % 2 == 0) {
        sum.re += lanes.load(cube, n / 2 * featureCount + j) * lanes.all(roots[n / 2][0]);
      }
      lanes.store(spectrum_.ptr<float>(k), j, sum);
    }
  });
}

// The energy is summed over all features, so they share one denominator per frequency, and a
// feature with little energy gets little say in the response.
void ScaleEstimator::computeTerms(const cv::Mat& spectrum, ScaleFilterModel& terms) const {
  terms.num.create(spectrum.size(), CV_32FC2);
  terms.den.create(1, spectrum.rows, CV_32F);
  for (int k = 0; k < spectrum.rows; ++k) {
    const Complex<float> label = OneLane::loadComplex(labelSpectrum_.ptr<float>(), k);
    double energy = 0;
    for (int j = 0; j < spectrum.cols; ++j) {
      const Complex<float> value = OneLane::loadComplex(spectrum.ptr<float>(k), j);
      OneLane::store(terms.num.ptr<float>(k), j, mulConj(label, value));
      energy += value.norm();
    }
    terms.den.ptr<float>()[k] = static_cast<float>(energy);
  }
}

void ScaleEstimator::computeResponse(const cv::Mat& spectrum) {
  const int n = params_.nScales;
  _response.create(1, n, CV_32F);
  float* response = _response.ptr<float>();
  std::fill_n(response, n, 0.f);
  for (int k = 0; k < spectrum.rows; ++k) {
    Complex<float> sum{0, 0};
    for (int j = 0; j < spectrum.cols; ++j) {
      sum = sum + OneLane::loadComplex(model_->num.ptr<float>(k), j) *
                      OneLane::loadComplex(spectrum.ptr<float>(k), j);
    }
    // The inverse transform, in which a frequency also stands for its mirror image.
    const double copies = k == 0 || 2 * k == n ? 1 : 2;
    // lambda keeps the divisor above zero at a frequency without energy. With 33 scales the copies
    // add up to 1 + 16 * 2 = 33, which the division by n balances.
    sum = sum * static_cast<float>(copies / n / (model_->den.ptr<float>()[k] + params_.lambda));
    for (int i = 0; i < n; ++i) {
      response[i] += mulConj(sum, OneLane::loadComplex(basis_.ptr<float>(k), i)).re;
    }
  }
}

// Takes the mean and deviation outside a guard around the index. With 33 scales the guard is 3, so
// index 16 leaves out 13 to 19 and 26 values remain. responseSum_ must belong to the current
// response.
double ScaleEstimator::psrAround(int index, double peak) const {
  const float* response = _response.ptr<float>();
  const int n = _response.cols;
  const int guard = tcv::roundToInt(0.1 * n);
  const int first = std::max(index - guard, 0);
  const int last = std::min(index + guard + 1, n);
  const int count = std::max(n - (last - first), 1);

  const double mean =
      (responseSum_ - std::accumulate(response + first, response + last, 0.0)) / count;
  double squares = 0;
  for (int i = 0; i < n; ++i) {
    if (i < first || i >= last) squares += (response[i] - mean) * (response[i] - mean);
  }
  // A flat response has no deviation, hence the lower bound on the divisor.
  return (peak - mean) / tcv::atLeastEpsilon(std::sqrt(squares / count));
}

int ScaleEstimator::nearestScaleIndex(double scale) const {
  int index = 0;
  for (size_t i = 1; i < scaleFactors_.size(); ++i) {
    // Counts the midpoints below the scale, which needs ascending factors. For 1.015 the last one
    // passed is 1.01, between 1 and 1.02, so the index is 17 of 33; scales beyond the ladder get
    // its end.
    index += (scaleFactors_[i - 1] + scaleFactors_[i]) / 2 < scale;
  }
  return index;
}

}  // namespace tolvane
