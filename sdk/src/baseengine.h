// The frame that every engine is built on. It checks the input, cuts the thumb, predicts and
// smooths the motion and keeps the track state; an engine adds the steps that find the target.
#pragma once

#include <algorithm>

#include "basefunction.h"
#include "flow_tracker.h"
#include "kalman_rect_filter.h"
#include "tcv/base/alloc.h"
#include "tcv/base/utility.h"

namespace tolvane {

// How well a result matches the engine's model.
struct ResultScore {
  double score = 0;
  double psr = 0;
};

// What the last step saw of a held target's motion, in frame pixels; zeros if it was not held.
struct TargetMotion {
  cv::Point2d predictedShift;
  cv::Point2d measuredShift;
  cv::Size2d sizeChange;
};

// Follows one target. Rectangles are in frame pixels, except beside a thumb, where they are in
// thumb pixels. An operation that returns false for its arguments has recorded an error.
class BaseEngine : public tcv::FastAllocated {
 public:
  static constexpr int kTag = 2416;

  BaseEngine() = default;
  BaseEngine(const BaseEngine&) = delete;
  BaseEngine& operator=(const BaseEngine&) = delete;
  virtual ~BaseEngine() = default;

  bool initialize(int width, int height);

  // Forgets the target. What the engine has learnt stays until the next training replaces it.
  void reset();

  // The next timedTrack selects and learns the target. Without width or height it is a point.
  bool setTarget(const cv::Rect2d& rect);

  // Tracks one frame; `out` is written only if the target is found.
  bool timedTrack(const tcv::FourccBuffer& frame, cv::Rect* out);

  // Turns the last step into one that did not find the target.
  bool markLost();

  // Re-teaches the target at `rect`. An engine's own version calls this one first.
  virtual bool update(const tcv::FourccBuffer& frame, const cv::Rect2d& rect, double learningRate);

  virtual bool refineResult(const tcv::FourccBuffer& frame, cv::Rect& rect);
  virtual bool scoreResult(const cv::Rect2d& rect, ResultScore& score);

  // How much `rect` looks like the target or, with `second`, how much the region below it looks
  // like the one below the target.
  virtual double scoreRegion(const tcv::FourccBuffer& frame, const cv::Rect2d& rect, bool second);

  // Takes a preview size: at initialisation if `rate` is not above 0, else as a view change.
  bool checkPreviewSize(int width, int height, double rate);

  // Checks a preview size and takes only the size limits from it.
  bool checkPreviewSize(int width, int height);

  bool checkInputBB(const cv::Rect2d& rect, bool strict) const;
  bool checkInputFrame(const tcv::FourccBuffer& frame) const;
  bool checkIfInitialized() const;

  // A value below 1 leaves its limit as it is.
  bool setMinMaxSize(int minimum, int maximum);

  // Writes three doubles: the predicted shift in x and y, and 0.
  void getMotion(double* out) const;

  cv::Size frameSize() const { return {frameWidth, frameHeight}; }
  bool hasTarget() const { return newTarget || trained; }
  int heldFrames() const { return std::max(-trackState, 0); }
  int lostFrames() const { return std::max(trackState, 0); }

  // The caller's options.
  bool sizeChange = true;
  bool learnWhileHeld = true;
  bool rejectPoorTarget = true;
  bool refineNewTarget = false;
  bool reportSmoothed = false;
  bool secondFilter = true;  // predictFilter is corrected on every held frame
  bool option6 = true;
  bool primary = true;
  int minSize = 0;
  int maxSize = 0;

  // Set by the tracker that owns the engine.
  bool eventMode = false;
  int eventCount = 0;                  // 1 at an event; an engine may count on
  int faceRetrained = 0;               // 1 once the target has been re-taught on a face
  bool checkFrame = false;             // a face check is due on this frame
  tcv::Vector<cv::Rect2d> avoidRects;  // where other targets are, while this one is lost

  // Read by the tracker.
  const int tag = kTag;
  int trackState = 0;  // -k: found on the last k steps; +k: lost on the last k; 0: no step yet
  int framesTracked = 0;

 protected:
  // The steps. `rect` comes in as where the target is expected, and goes out as where it is.
  virtual bool train(ThumbBuffer& thumb, cv::Rect2d& rect) = 0;
  virtual bool trackStep(ThumbBuffer& thumb, cv::Rect2d& rect);
  virtual bool heldStep(ThumbBuffer& thumb, cv::Rect2d& rect);
  virtual bool lostStep(ThumbBuffer& thumb, cv::Rect2d& rect);
  virtual void prepareStep(ThumbBuffer& thumb, cv::Rect2d& rect);

  // Runs after every step, with `found` set and before the track state moves on.
  virtual void updateModel(ThumbBuffer& thumb, const cv::Rect2d& rect);

  // Brings a rectangle in thumb pixels within the size limits. True if it was within them already.
  bool limitTargetSize(cv::Rect2d& rect) const;

  // Most points were tracked, and they hardly moved.
  bool isStaticTarget() const;

  // The thumb that the steps are handed.
  const ThumbBuffer& currentThumb() const { return thumb_; }

  int frameWidth = 0;
  int frameHeight = 0;
  int viewChangeCount = 0;  // 1 at a view change; an engine may count on

  bool found = false;
  cv::Rect2d targetRect;  // what the target started with
  cv::Rect2d currentRect;
  cv::Rect2d predictedRect;

  FlowTracker flow;
  cv::Rect2d flowBox;  // the region of the point tracker's reference patch; zeros if there is none
  KalmanRectFilter smoothFilter;
  KalmanRectFilter predictFilter;

 private:
  // The last two factors by which the point tracker's region was widened for the target's speed.
  class LearnRates {
   public:
    double addAndAverage(double factor);
    void clear() { previous_ = 0; }

   private:
    double previous_ = 0;  // 0 if there is none
  };

  void changeView(cv::Size size, double factor);
  bool isInFrame(const cv::Rect2d& rect) const;
  bool isVisible(const cv::Rect2d& rect) const;  // enough of it lies in the frame to count as found
  bool track(ThumbBuffer& thumb, cv::Rect* out);
  cv::Rect2d predictMotion();
  cv::Rect2d tryAnotherSize();
  void updateMotion(const cv::Rect2d& newRect);
  cv::Rect2d feedFilters(const cv::Rect2d& rect);
  void countStep();

  bool trained = false;
  bool newTarget = false;       // set, and not yet through its first frame
  bool rectFromCaller = false;  // currentRect came from update
  int prevTrackState = 0;
  double viewFactor = 1;
  TargetMotion motion;
  LearnRates learnRates;
  cv::RNG rng{tcv::kInitialRngState};
  ThumbBuffer thumb_;
};

}  // namespace tolvane
