// The tracker behind a handle: up to four targets, an engine for each, and the face detector.
#pragma once

#include <array>
#include <memory>

#include "baseengine.h"
#include "face_detector.h"
#include "tolvane_object_tracking.h"

namespace tolvane {

// The value of QUIL_EVENT_VIEW_CHANGE.
struct ViewChange {
  double width;
  double height;
  double rate;
};

// Null for an unknown EngineId.
std::unique_ptr<BaseEngine> createEngine(int id);

// Failures are recorded as errors, and the exported function returns the last one.
class MotEngine : public tcv::FastAllocated {
 public:
  MotEngine(void* memoryHandle, int engineId, int targetCount,
            decltype(createEngine)* makeEngine = createEngine);
  MotEngine(const MotEngine&) = delete;
  MotEngine& operator=(const MotEngine&) = delete;
  ~MotEngine();

  // Whether this is a living tracker. Any pointer may be asked about: it is followed only if it is.
  static bool isValid(const MotEngine* tracker);

  void* memoryHandle() const { return memoryHandle_; }

  bool initialize(int width, int height);
  void set(const TrackingRect& rect, int index);
  void stop(int index);
  void track(const FrameBuffer* frame, TrackingResult* result);
  void update(const FrameBuffer* frame, const TrackingRect& rect, double learningRate, int index);

  // Drops the target of an index, which is then searched for as a lost one.
  void updateEmpty(int index);

  void setProperty(int id, double value);
  void getProperty(int id, double* value) const;
  void setRoiSizeRate(double rate);
  void sendEvent(int id, const void* value);

 private:
  template <typename T>
  using PerTarget = std::array<T, QUIL_MAX_TARGETS>;

  // What one tracking pass has found so far.
  struct Pass {
    tcv::FourccBuffer frame;
    PerTarget<bool> ok{};
    PerTarget<cv::Rect> boxes;  // zeros unless ok
  };

  // A result's claim to its place, against the other targets'.
  struct Claim {
    int index = 0;
    float score = 0;
    float regionScore = 0;
  };

  bool checkIndex(int index, const char* function) const;
  void changeView(const void* value);  // a ViewChange, or null

  bool acceptsFrame(const tcv::FourccBuffer& frame) const;
  void scheduleFaceCheck();
  void trackTargets(Pass& pass, const TrackingResult* previous);
  void resolveConflicts(Pass& pass);
  Claim claimOf(const Pass& pass, int index);
  bool belongsToAnotherFace(const Pass& pass, int index);
  void verifyFaces(Pass& pass);
  void reteachOnFace(Pass& pass, int index);
  void drop(Pass& pass, int index);
  void finishResult(Pass& pass, int index);

  void* memoryHandle_;
  MotEngine* nextLiving_ = nullptr;
  int count;
  double roiSizeRate = 1.0;
  bool refineAfterTrack = false;
  bool checkFrame = false;
  cv::RNG rng{tcv::kInitialRngState};
  FaceDetector faceDetector;
  tcv::Vector<TargetSlot> slots;
  tcv::Vector<std::unique_ptr<BaseEngine>> engines;  // `count` of them; none for an unknown id
  PerTarget<bool> active{};                          // only an index that has an engine can be
};

// In doubles, which hold the difference of any two edges.
inline cv::Rect2d toRect(const TrackingRect& rect) {
  const cv::Point2d corner(rect.left, rect.top);
  return {corner, cv::Size2d(rect.right - corner.x, rect.bottom - corner.y)};
}

}  // namespace tolvane
