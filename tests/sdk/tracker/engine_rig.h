// Drives one engine through drawn frames, as the tracker that owns it would.
#pragma once

#include <vector>

#include <gtest/gtest.h>

#include "baseengine.h"
#include "support/scene.h"
#include "tcv/base/error.h"
#include "tcv/fourcc/cvt.h"

namespace tolvane::test {

template <typename Engine>
class EngineRig {
 public:
  // Trains on the target.
  template <typename... Args>
  EngineRig(const SceneObject& target, Backdrop backdrop, Args... args)
      : engine(args...), scene_({320, 240}, backdrop) {
    EXPECT_TRUE(engine.initialize(scene_.size().width, scene_.size().height));
    EXPECT_TRUE(engine.setTarget(target.box));
    EXPECT_EQ(track({target}), cv::Rect(target.box));
  }
  ~EngineRig() { tcv::takeErrorCode(); }

  // Empty if the target is not found.
  cv::Rect track(const std::vector<SceneObject>& objects) {
    camera_ = CameraFrame(scene_.draw(objects));
    EXPECT_TRUE(tcv::cvt(camera_.record(), frame));
    cv::Rect result;
    engine.timedTrack(frame, &result);
    return result;
  }

  Engine engine;
  tcv::FourccBuffer frame;  // the last one tracked

 private:
  Scene scene_;
  CameraFrame camera_{scene_.draw()};
};

}  // namespace tolvane::test
