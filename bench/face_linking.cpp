// Prints, for each annotated clip, whether the default engine takes its target for a face. The C
// interface does not tell, so this program drives the tracker behind it.
#include <cstdio>
#include <cstdlib>

#include "apiutils.h"
#include "clips.h"
#include "support/caller.h"

namespace tolvane::bench {
namespace {

constexpr size_t kFramesWithFaceChecks = 60;

const BaseEngine* lastEngine = nullptr;

std::unique_ptr<BaseEngine> createWatchedEngine(int id) {
  std::unique_ptr<BaseEngine> engine = createEngine(id);
  lastEngine = engine.get();
  return engine;
}

// The frame on which the target was linked to a face, or -1.
int firstLinkedFrame(const Clip& clip) {
  const std::vector<cv::Mat> frames =
      clip.readFrames(std::min(clip.truth.size(), kFramesWithFaceChecks));
  const tcv::OpenCvScope scope;
  MotEngine tracker(nullptr, QUIL_ENGINE_DEFAULT, 1, createWatchedEngine);
  tracker.initialize(frames[0].cols, frames[0].rows);
  tracker.setProperty(QUIL_PROPERTY_MIN_SIZE, kClipMinTargetSize);
  TrackingRect box = test::toTrackingRect(cv::Rect(clip.truth[0]) & cv::Rect({}, frames[0].size()));
  tracker.set(box, 0);
  for (size_t i = 0; i < frames.size(); ++i) {
    tracker.track(&test::CameraFrame(frames[i]).record(), &box);
    takeResult();
    if (lastEngine->faceRetrained == 1) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace
}  // namespace tolvane::bench

int main(int argc, char** argv) {
  using namespace tolvane::bench;
  const std::vector<Clip> clips = clipsOfTheOneArgument(argc, argv, "face_linking");
  if (clips.empty()) return EXIT_FAILURE;
  for (const Clip& clip : clips) {
    const int frame = firstLinkedFrame(clip);
    if (frame < 0) {
      std::printf("%-12s not a face\n", clip.name.c_str());
    } else {
      std::printf("%-12s a face from frame %d\n", clip.name.c_str(), frame);
    }
  }
  return EXIT_SUCCESS;
}
