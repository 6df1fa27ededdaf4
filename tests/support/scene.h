// The one source of frames for tests, benchmarks and the fuzzer: textured objects on a backdrop,
// drawn in BGR and packed into any of the camera formats. It needs only OpenCV's core and imgproc,
// and none of the library, so that it is an independent witness.
#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <vector>

#include <opencv2/core.hpp>

#include "tolvane_object_tracking.h"

namespace tolvane::test {

struct NamedFormat {
  uint32_t code;
  const char* name;
};

inline constexpr std::array<NamedFormat, 15> kAllFormats = {{
    {QUIL_FORMAT_GRAY, "GRAY"},
    {QUIL_FORMAT_BGR, "BGR"},
    {QUIL_FORMAT_RGB, "RGB"},
    {QUIL_FORMAT_BGRA, "BGRA"},
    {QUIL_FORMAT_RGBA, "RGBA"},
    {QUIL_FORMAT_ARGB, "ARGB"},
    {QUIL_FORMAT_YUYV, "YUYV"},
    {QUIL_FORMAT_YVYU, "YVYU"},
    {QUIL_FORMAT_UYVY, "UYVY"},
    {QUIL_FORMAT_VYUY, "VYUY"},
    {QUIL_FORMAT_I422H, "I422H"},
    {QUIL_FORMAT_I420, "I420"},
    {QUIL_FORMAT_LPI422H, "LPI422H"},
    {QUIL_FORMAT_NV12, "NV12"},
    {QUIL_FORMAT_NV21, "NV21"},
}};

// As B, G, R.
inline const cv::Scalar kRed(40, 40, 215);
inline const cv::Scalar kGreen(50, 190, 50);
inline const cv::Scalar kBlue(215, 90, 30);
inline const cv::Scalar kYellow(30, 210, 230);

struct SceneObject {
  cv::Rect2d box;  // may be fractional, and may leave the frame
  cv::Scalar colour = kRed;
  int pattern = 1;  // seed of the light and dark patches that move and scale with it; 0 for none
  bool round = false;
  cv::Mat picture = {};  // BGR; if there is one, it is shown instead of colour and pattern
};

enum class Backdrop {
  kTextured,  // soft, muted blotches that look the same at every frame size
  kFlat,
  kNoise,
  kCluttered,  // overlapping shapes of every size and colour, with grain, much as in a photograph
};

class Scene {
 public:
  explicit Scene(cv::Size size, Backdrop backdrop = Backdrop::kTextured, int seed = 1);

  // A new BGR picture; later objects cover earlier ones.
  cv::Mat draw(const std::vector<SceneObject>& objects = {}) const;

  cv::Size size() const { return backdrop_.size(); }

 private:
  cv::Mat backdrop_;
};

// A BGR picture as a camera would deliver it (full-range YUV). Every plane is a block of its own
// that ends with its last pixel, so that a sanitizer sees any read past it.
class CameraFrame {
 public:
  explicit CameraFrame(const cv::Mat& bgr, uint32_t format = QUIL_FORMAT_NV21, int rowPadding = 0);
  CameraFrame(CameraFrame&&) = default;
  CameraFrame& operator=(CameraFrame&&) = default;

  const FrameBuffer& record() const { return record_; }

 private:
  void addPlane(const cv::Mat& samples, int rowPadding);

  FrameBuffer record_{};
  std::vector<std::vector<uint8_t>> planes_;
};

// Intersection over union.
inline double overlap(const cv::Rect2d& a, const cv::Rect2d& b) {
  const double shared = (a & b).area();
  return shared > 0 ? shared / (a.area() + b.area() - shared) : 0;
}

}  // namespace tolvane::test
