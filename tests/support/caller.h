// A well-behaved caller of the C interface, in OpenCV's types.
#pragma once

#include <array>

#include "support/scene.h"
#include "tolvane_object_tracking.h"

namespace tolvane::test {

inline TrackingRect toTrackingRect(const cv::Rect& rect) {
  return {rect.x, rect.y, rect.x + rect.width, rect.y + rect.height};
}

inline cv::Rect fromTrackingRect(const TrackingRect& rect) {
  return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

class Caller {
 public:
  explicit Caller(cv::Size size, int engine = QUIL_ENGINE_DEFAULT, int targets = 1,
                  void* memoryHandle = nullptr) {
    QUIL_SetProperty(nullptr, QUIL_PROPERTY_ENGINE, engine);
    CV_Assert(QUIL_Initial2(memoryHandle, &handle_, size.width, size.height, targets) == QUIL_OK);
    QUIL_SetProperty(nullptr, QUIL_PROPERTY_ENGINE, QUIL_ENGINE_RESET);
  }
  Caller(const Caller&) = delete;
  Caller& operator=(const Caller&) = delete;
  ~Caller() { QUIL_Uninitial(nullptr, handle_); }

  QUIL_Handle handle() const { return handle_; }

  ResultCode set(PropertyId id, double value) { return QUIL_SetProperty(handle_, id, value); }

  ResultCode mark(const cv::Rect& rect, int index = 0) {
    return QUIL_SetTrackingRegion2(nullptr, handle_, toTrackingRect(rect), index);
  }
  ResultCode touch(cv::Point point, int index = 0) { return mark({point, cv::Size()}, index); }

  ResultCode track(const CameraFrame& frame) {
    return QUIL_Tracking(nullptr, handle_, results.data(), &frame.record());
  }
  ResultCode track(const cv::Mat& bgr, uint32_t format = QUIL_FORMAT_NV21) {
    return track(CameraFrame(bgr, format));
  }

  // The last result; empty if there was none.
  cv::Rect box(int index = 0) const { return fromTrackingRect(results[index]); }

  std::array<TrackingRect, QUIL_MAX_TARGETS> results{};

 private:
  QUIL_Handle handle_ = nullptr;
};

}  // namespace tolvane::test
