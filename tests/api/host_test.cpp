// The shared library as a guest: what it does to its host's threads, OpenCV and memory.
#include <filesystem>
#include <optional>

#include <gtest/gtest.h>

#include "support/caller.h"
#include "support/counting_memory.h"

namespace tolvane::test {
namespace {

// Plays one short clip through the tracking library and checks what that leaves behind in the host
// process. The clip is drawn with the host's own OpenCV and then fed to a Caller after a touch.
// Around the playing, the tests compare thread counts, OpenCV settings and the blocks that a
// CountingMemory still holds. The thread test draws before it installs its allocator, since
// drawing makes matrices too.
const cv::Size kSize(640, 480);

// Long enough for a face check, with a touch, a loss and a search.
std::vector<CameraFrame> drawClip() {
  // Zero makes OpenCV run its loops in the calling thread, so drawing leaves no workers behind to
  // blur a later thread count.
  cv::setNumThreads(0);
  const Scene scene(kSize);
  std::vector<CameraFrame> frames;
  for (int t = 0; t < 26; ++t) {
    const double y = t < 18 ? 200 : -900;
    frames.emplace_back(scene.draw({{{200.0 + 3 * t, y, 90, 90}}}));
  }
  return frames;
}

// The touch hits the centre of the first square: 200 + 90 / 2 = 245 both ways. The square is in
// view for frames 0 to 17, so at least 18 results must be good.
void play(Caller& caller, const std::vector<CameraFrame>& frames) {
  caller.touch({245, 245});
  int found = 0;
  for (const CameraFrame& frame : frames) found += caller.track(frame) == QUIL_OK;
  EXPECT_GE(found, 18);
}

std::ptrdiff_t threadCount() {
  return std::distance(std::filesystem::directory_iterator("/proc/self/task"), {});
}

// Counts the matrices of the host's OpenCV.
class HostAllocator : public cv::MatAllocator {
 public:
  cv::UMatData* allocate(int dims, const int* sizes, int type, void* data, size_t* step,
                         cv::AccessFlag flags, cv::UMatUsageFlags usage) const override {
    ++matrices;
    // The block is tied to the standard allocator, which OpenCV then asks to free it, so
    // deallocate() below has nothing to do.
    return cv::Mat::getStdAllocator()->allocate(dims, sizes, type, data, step, flags, usage);
  }
  bool allocate(cv::UMatData* /*data*/, cv::AccessFlag /*flags*/,
                cv::UMatUsageFlags /*usage*/) const override {
    return false;
  }
  void deallocate(cv::UMatData* /*data*/) const override {}

  mutable int matrices = 0;
};

TEST(Host, KeepsItsThreadsAndItsOpenCv) {
  const std::vector<CameraFrame> frames = drawClip();
  HostAllocator allocator;
  cv::Mat::setDefaultAllocator(&allocator);
  cv::setNumThreads(3);
  const std::ptrdiff_t threads = threadCount();

  Caller caller(kSize);
  play(caller, frames);

  EXPECT_EQ(threadCount(), threads);
  EXPECT_EQ(cv::getNumThreads(), 3);
  EXPECT_EQ(cv::Mat::getDefaultAllocator(), &allocator);
  EXPECT_EQ(allocator.matrices, 0);
  // The allocator is a local object: left installed, it would dangle once the test returns.
  cv::Mat::setDefaultAllocator(cv::Mat::getStdAllocator());
}

TEST(Host, GetsAllMemoryBackWhileATrackerWithoutAHandleLivesOn) {
  const std::vector<CameraFrame> frames = drawClip();
  for (const int engine : {QUIL_ENGINE_DEFAULT, QUIL_ENGINE_LITE, QUIL_ENGINE_SCALE}) {
    CountingMemory memory;
    Caller before(kSize, engine);
    play(before, frames);
    // Held in an optional so that it can be destroyed below while its two neighbours live on.
    std::optional<Caller> counted(std::in_place, kSize, engine, 1, &memory);
    Caller after(kSize, engine);

    const long created = memory.allocations;
    play(before, frames);
    play(after, frames);
    EXPECT_EQ(memory.allocations, created);
    play(*counted, frames);
    EXPECT_GT(memory.allocations, created + 20);

    counted.reset();
    EXPECT_EQ(memory.blocks.size(), 0U);
    play(after, frames);
  }
}

TEST(Host, CanHaveOneMemoryHandleAtATime) {
  CountingMemory first;
  CountingMemory second;
  QUIL_Handle handle = nullptr;
  {
    const Caller one(kSize, QUIL_ENGINE_DEFAULT, 1, &first);
    { const Caller two(kSize, QUIL_ENGINE_DEFAULT, 1, &first); }
    { const Caller without(kSize); }
    EXPECT_EQ(QUIL_Initial(&first, &handle, 1, 1), QUIL_INVALID_ARGUMENT);
    EXPECT_EQ(QUIL_Initial(&second, &handle, 640, 480), QUIL_OPERATION_FAILED);
    EXPECT_EQ(handle, nullptr);
  }
  EXPECT_EQ(first.blocks.size(), 0U);

  // The second block is the face engine's first: the tracker does without it.
  second.failAt = 1;
  // A failure code does not mean that there is no tracker. Here the handle is set and must be used
  // and released as usual, whereas the same code above came with a null handle.
  EXPECT_EQ(QUIL_Initial(&second, &handle, 640, 480), QUIL_OPERATION_FAILED);
  ASSERT_NE(handle, nullptr);
  TrackingRect result{};
  QUIL_SetTrackingRegion(nullptr, handle, {200, 200, 290, 290});
  const std::vector<CameraFrame> frames = drawClip();
  for (int t = 0; t < 18; ++t) {
    EXPECT_EQ(QUIL_Tracking(nullptr, handle, &result, &frames[t].record()), QUIL_OK);
  }
  QUIL_Uninitial(nullptr, handle);
  EXPECT_EQ(second.blocks.size(), 0U);
}

}  // namespace
}  // namespace tolvane::test
