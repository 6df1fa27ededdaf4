// Touches the middle of the annotated box on each clip's first frame, fed as NV21, and prints how
// many touches are accepted and how well the chosen boxes overlap the annotation.
#include <cstdio>
#include <cstdlib>

#include "clips.h"
#include "support/caller.h"

namespace tolvane::bench {
namespace {

// Empty when the touch is refused.
cv::Rect touchFirstFrame(const Clip& clip) {
  const cv::Mat frame = clip.readFrames(1).front();
  test::Caller caller(frame.size());
  caller.touch((clip.truth[0].tl() + clip.truth[0].br()) / 2);
  caller.track(frame);
  return caller.box();
}

void run(const std::vector<Clip>& clips) {
  int accepted = 0;
  double overlapSum = 0;
  std::printf("%-12s %7s  %s\n", "clip", "overlap", "box");
  for (const Clip& clip : clips) {
    const cv::Rect box = touchFirstFrame(clip);
    if (box.empty()) {
      std::printf("%-12s refused\n", clip.name.c_str());
      continue;
    }
    const double overlap = test::overlap(box, clip.truth[0]);
    std::printf("%-12s %7.3f  %d,%d,%d,%d\n", clip.name.c_str(), overlap, box.x, box.y, box.width,
                box.height);
    ++accepted;
    overlapSum += overlap;
  }
  std::printf("accepted %d of %zu, with a mean overlap of %.3f\n", accepted, clips.size(),
              overlapSum / std::max(accepted, 1));
}

}  // namespace
}  // namespace tolvane::bench

int main(int argc, char** argv) {
  using namespace tolvane::bench;
  const std::vector<Clip> clips = clipsOfTheOneArgument(argc, argv, "touch_accuracy");
  if (clips.empty()) return EXIT_FAILURE;
  run(clips);
  return EXIT_SUCCESS;
}
