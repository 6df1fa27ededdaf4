// Tracks four targets through 10,000 frames at 1080p, with losses and new targets, and checks that
// the heap stays small, does not grow and is given back.
#include <malloc.h>

#include <cmath>
#include <cstdio>

#include "support/caller.h"
#include "support/counting_memory.h"

namespace tolvane::test {
namespace {

constexpr int kFrames = 10000;
constexpr int kLoop = 100;
constexpr double kMegabyte = 1e6;
constexpr double kHeapLimit = 24 * kMegabyte;
const cv::Size kSize(1920, 1080);

// Each object circles and breathes; the last one is away for a fifth of the loop.
std::vector<SceneObject> objectsAt(int frame) {
  const double phase = 2 * CV_PI * frame / kLoop;
  std::vector<SceneObject> objects;
  for (const cv::Scalar& colour : {kRed, kGreen, kBlue, kYellow}) {
    const int i = static_cast<int>(objects.size());
    const double side = (120 + 50 * i) * (1 + 0.1 * std::sin(phase));
    objects.push_back(
        {{150 + 430 * i + 70 * std::cos(phase), 400 + 150 * std::sin(phase + i), side, side},
         colour,
         i + 1});
  }
  if (frame % kLoop >= 60 && frame % kLoop < 80) objects.pop_back();
  return objects;
}

// All of the process's heap, so also what OpenCV and the face kernels take from the C library.
double heapInUse() {
  const struct mallinfo2 heap = mallinfo2();
  return static_cast<double>(heap.uordblks + heap.hblkhd);
}

int run() {
  cv::setNumThreads(0);
  const Scene scene(kSize);
  std::vector<CameraFrame> frames;
  frames.reserve(kLoop);
  for (int frame = 0; frame < kLoop; ++frame) frames.emplace_back(scene.draw(objectsAt(frame)));

  CountingMemory memory;
  const double heapBefore = heapInUse();
  double peak[2] = {};  // between calls, in each half of the run
  int found = 0;
  {
    Caller caller(kSize, QUIL_ENGINE_DEFAULT, QUIL_MAX_TARGETS, &memory);
    for (int frame = 0; frame < kFrames; ++frame) {
      for (int i = 0; i < QUIL_MAX_TARGETS; ++i) {
        if (frame > 0 && frame % 1000 != 200 * (i + 1)) continue;
        const cv::Rect box = objectsAt(frame)[i].box;
        i == 0 ? caller.touch((box.tl() + box.br()) / 2) : caller.mark(box, i);
      }
      caller.track(frames[frame % kLoop]);
      for (int i = 0; i < QUIL_MAX_TARGETS; ++i) found += !caller.box(i).empty();
      double& halfPeak = peak[2 * frame / kFrames];
      halfPeak = std::max(halfPeak, heapInUse() - heapBefore);
    }
  }

  const double foundShare = found / (4.0 * kFrames);
  const auto handlePeak = static_cast<double>(memory.peakBytes);
  std::printf("targets found: %.1f %%\n", 100 * foundShare);
  std::printf("heap between calls, at most: %.2f MB in the first half, %.2f MB in the second\n",
              peak[0] / kMegabyte, peak[1] / kMegabyte);
  std::printf("memory handle: at most %.2f MB at any moment; %zu blocks left\n",
              handlePeak / kMegabyte, memory.blocks.size());
  const bool busy = foundShare > 0.85 && foundShare < 0.97;
  const bool small = std::max({peak[0], peak[1], handlePeak}) < kHeapLimit;
  const bool steady = peak[1] - peak[0] < 0.1 * kMegabyte;
  return busy && small && steady && memory.blocks.empty() ? 0 : 1;
}

}  // namespace
}  // namespace tolvane::test

int main() { return tolvane::test::run(); }
