// Estimates how much a target has grown or shrunk, with a one-dimensional correlation filter over
// small samples of it taken at a ladder of scales.
#pragma once

#include <opencv2/core.hpp>

#include "tcv/base/alloc.h"
#include "tcv/fourcc/fourcc.h"

namespace tolvane {

struct ScaleEstimatorParams {
  int nScales = 33;
  int sampleSide = 8;
  double scaleStep = 1.02;  // the ratio between neighbouring scales
  double labelSigma = 0.1;
  double lambda = 0.01;
  double learningRate = 0.025;  // a suggestion to callers of update
  int colour = 0;               // 0 for gray samples
};

// Over the frequencies 0 to nScales / 2.
struct ScaleFilterModel {
  cv::Mat num;  // CV_32FC2: a row for each frequency, a column for each feature
  cv::Mat den;  // CV_32F: one row
};

// Every operation on an image answers false and changes neither the model nor the results if a
// sample cannot be cut or nothing has been learnt.
class ScaleEstimator {
 public:
  explicit ScaleEstimator(const ScaleEstimatorParams& params = {}) { setup(params); }

  void setup(const ScaleEstimatorParams& params);

  // The model stays the caller's, and may be exchanged at any time.
  void setModel(ScaleFilterModel* model) { model_ = model; }
  ScaleFilterModel* model() const { return model_; }

  bool init(const tcv::FourccBuffer& image, const cv::Rect2d& rect);
  bool update(const tcv::FourccBuffer& image, const cv::Rect2d& rect, double rate);
  bool detect(const tcv::FourccBuffer& image, const cv::Rect2d& rect);

  // Of the last detection. The scale is the target's size over that of the rectangle given.
  double scale() const { return scale_; }
  double psr() const { return psr_; }
  double peak() const { return peak_; }

  // The peak-to-sidelobe ratio and the peak of the last response near another scale.
  double evaluate(double scale, double* peak) const;

 private:
  bool isTrained() const { return model_ && !model_->num.empty(); }
  // The spectrum over scales of each feature, or an empty matrix.
  cv::Mat get_scalecube(const tcv::FourccBuffer& image, const cv::Rect2d& rect);
  void transformCube();
  void computeTerms(const cv::Mat& spectrum, ScaleFilterModel& terms) const;
  void computeResponse(const cv::Mat& spectrum);
  double psrAround(int index, double peak) const;
  int nearestScaleIndex(double scale) const;

  ScaleFilterModel* model_ = nullptr;
  double scale_ = 1;
  double psr_ = 0;
  double peak_ = 0;
  ScaleEstimatorParams params_;
  cv::Size sampleSize_;
  tcv::Vector<double> scaleFactors_;
  cv::Mat cube_;   // a row of features for each scale
  cv::Mat basis_;  // the Fourier coefficients: a row for each frequency, a column for each scale
  cv::Mat spectrum_;
  cv::Mat _response;
  double responseSum_ = 0;
  cv::Mat labelSpectrum_;
  cv::Mat window_;
  cv::Mat patch;
  ScaleFilterModel newTerms_;
};

}  // namespace tolvane
