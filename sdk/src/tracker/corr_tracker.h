// What the correlation trackers share: the patch, the filter's work state and the steps of learning
// and detection. They differ in the features that they make of the patch.
#pragma once

#include <opencv2/core.hpp>

#include "scored_rect.h"
#include "tcv/base/error.h"
#include "tcv/fourcc/fourcc.h"
#include "tracker/cc_response.h"
#include "tracker/corr_filter_model.h"
#include "tracker/target_patch.h"

namespace tolvane {

// Rectangles are in the coordinates of the frame that comes with them. Every operation on a frame
// answers false and leaves the model alone if the patch cannot be cut or nothing has been learnt.
class CorrTracker {
 public:
  CorrTracker(const CorrTracker&) = delete;
  CorrTracker& operator=(const CorrTracker&) = delete;
  virtual ~CorrTracker() = default;

  // These two are set before init.
  void setTemplateSize(int n) { templateSize_ = {n, n}; }
  void setKeepColour(bool keepColour) { keepColour_ = keepColour; }

  // The model stays the caller's. It may be exchanged at any time for one of the same template.
  void setModel(CorrFilterModel* model) { model_ = model; }
  CorrFilterModel* model() const { return model_; }

  // Learns the target from scratch. `a` is its size relative to the image: small targets get more
  // of their surroundings.
  virtual bool init(const tcv::FourccBuffer& frame, const cv::Rect2d& rect, double a) = 0;

  // Cuts the patch at `rect` and computes its features, without touching the model.
  virtual bool extractFeatures(const tcv::FourccBuffer& frame, const cv::Rect2d& rect,
                               bool randomFill) = 0;

  bool update(const tcv::FourccBuffer& frame, const cv::Rect2d& rect, double rate);

  // Moves `rect` to the peak and scores it with the peak's height, whether or not the response is
  // confident, which is the result. `level` is as for isConfident.
  bool detect(const tcv::FourccBuffer& frame, ScoredRect& rect, int level);

  // How like the last patch is to what `model` has learnt, in colour or in the main features: 1 at
  // most, and 0 for a model that has learnt nothing.
  double modelScore(const CorrFilterModel& model, bool colour) const;

  // Of the last detection.
  double psr() const { return analysis_.psr; }
  double peak() const { return analysis_.peak; }
  cv::Point2d offset() const { return analysis_.offset; }
  const cv::Mat& response() const { return analysis_.response_; }
  // *peak is -1 if `rect` is far outside the response.
  double psrOfRect(const cv::Rect2d& rect, double* peak) const;

  const TargetPatch& patch() const { return patch_; }
  const char* name() const { return name_.c_str(); }

 protected:
  explicit CorrTracker(const char* name) : name_(name) {}

  // Fixes the padding, the window and the label for a target of relative size `a`.
  void setUpTemplate(double a);
  bool cutPatch(const tcv::FourccBuffer& frame, const cv::Rect2d& rect, bool keepColour,
                bool randomFill);
  void trainModel(FilterMode mode);
  // Hands the trained model the features at `rect`.
  bool loadFeatures(const tcv::FourccBuffer& frame, const cv::Rect2d& rect, bool randomFill);
  void clearAnalysis();
  void correlate(bool subPixel);
  bool moveToPeak(const tcv::FourccBuffer& frame, ScoredRect& rect, int level) const;

  bool keepColour_ = true;
  CorrFilterModel* model_ = nullptr;
  TargetPatch patch_;
  CorrFilterParams params_;
  FilterWorkState work_;
  ResponsePeak analysis_;

 private:
  tcv::String name_;
  double padding_ = 0;
  cv::Size templateSize_{72, 72};
};

}  // namespace tolvane
