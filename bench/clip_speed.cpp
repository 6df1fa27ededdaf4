// What a frame of real video costs through the C interface, in rulers (see ruler.h). Each clip is
// stretched to 1920 x 1080, fed as NV21 and tracked from its first box by each engine; then the
// view turns to the start of the clip before it, where the target is gone and the search finds
// nothing. A frame's age is the number of frames tracked before it: faces are looked for on every
// third frame while the target is 13 to 58 frames old, and from the age of 60 it is settled.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>

#include <opencv2/imgproc.hpp>

#include "clips.h"
#include "ruler.h"
#include "support/caller.h"

namespace tolvane::bench {
namespace {

const cv::Size kFullHd(1920, 1080);
constexpr size_t kFramesAClip = 200;  // at 3 MB a frame
constexpr size_t kGoneFrames = 30;
constexpr int kSettledAge = 60;
// A frame's time is the median of its runs, which leaves out most interruptions by other work.
constexpr int kRuns = 3;

bool isFaceCheckAge(int age) { return age >= 13 && age <= 58 && age % 3 == 1; }

struct Mean {
  double sum = 0;
  int count = 0;

  void add(double value) { sum += value, ++count; }
  double value() const { return count > 0 ? sum / count : 0; }
};

// In rulers.
struct Costs {
  Mean settledHeld, faceCheck, young, lost;

  void add(int age, bool gone, bool held, double rulers) {
    if (age < kSettledAge) young.add(rulers);
    if (isFaceCheckAge(age)) faceCheck.add(rulers);
    if (age >= kSettledAge && !gone && held) settledHeld.add(rulers);
    if (gone && !held) lost.add(rulers);
  }
};

// A clip's first frames and first box, at 1920 x 1080.
struct Take {
  Take(const Clip& clip, size_t count) {
    cv::Mat scaled;
    for (const cv::Mat& bgr : clip.readFrames(std::min(clip.truth.size(), count))) {
      if (frames.empty()) {
        const cv::Rect2d& box = clip.truth[0];
        const double sx = kFullHd.width / static_cast<double>(bgr.cols);
        const double sy = kFullHd.height / static_cast<double>(bgr.rows);
        first = cv::Rect(cv::Rect2d(box.x * sx, box.y * sy, box.width * sx, box.height * sy)) &
                cv::Rect({}, kFullHd);
      }
      cv::resize(bgr, scaled, kFullHd);
      frames.emplace_back(scaled);
    }
  }

  std::vector<test::CameraFrame> frames;
  cv::Rect first;
};

struct Track {
  std::vector<double> seconds;  // a frame
  std::vector<bool> held;
};

Track track(const Take& take, const Take& elsewhere, int engine) {
  test::Caller caller(kFullHd, engine);
  caller.set(QUIL_PROPERTY_MIN_SIZE, kClipMinTargetSize);
  caller.mark(take.first);
  Track track;
  for (size_t i = 0; i < take.frames.size() + kGoneFrames; ++i) {
    const test::CameraFrame& frame =
        i < take.frames.size() ? take.frames[i] : elsewhere.frames[i - take.frames.size()];
    ResultCode code{};
    track.seconds.push_back(secondsFor([&] { code = caller.track(frame); }));
    track.held.push_back(code == QUIL_OK);
  }
  return track;
}

void run(const std::vector<Clip>& clips, const std::vector<int>& engines) {
  std::map<int, Costs> costs;
  Mean rulerMs;
  Take elsewhere(clips.back(), kGoneFrames);
  for (const Clip& clip : clips) {
    Take take(clip, kFramesAClip);
    for (const int engine : engines) {
      std::array<Track, kRuns> runs;
      for (Track& run : runs) run = track(take, elsewhere, engine);
      const double ruler = rulerSeconds();
      rulerMs.add(ruler * 1e3);
      for (size_t i = 0; i < runs[0].seconds.size(); ++i) {
        std::array<double, kRuns> seconds;
        for (int run = 0; run < kRuns; ++run) seconds[run] = runs[run].seconds[i];
        std::nth_element(seconds.begin(), seconds.begin() + kRuns / 2, seconds.end());
        costs[engine].add(static_cast<int>(i), i >= take.frames.size(), runs[0].held[i],
                          seconds[kRuns / 2] / ruler);
      }
    }
    take.frames.erase(take.frames.begin() + kGoneFrames, take.frames.end());  // for the next
    elsewhere = std::move(take);
    std::fprintf(stderr, "%s\n", clip.name.c_str());
  }

  std::printf("In rulers of %.2f ms; the frames measured are in brackets.\n", rulerMs.value());
  std::printf("%-6s %-14s %-14s %-14s %-14s\n", "engine", "settled, held", "face check", "first 60",
              "lost");
  for (const auto& [engine, c] : costs) {
    std::printf("%-6d", engine);
    for (const Mean* mean : {&c.settledHeld, &c.faceCheck, &c.young, &c.lost}) {
      std::printf(" %5.2f %-8s", mean->value(), ("(" + std::to_string(mean->count) + ")").c_str());
    }
    std::printf("\n");
  }
}

}  // namespace
}  // namespace tolvane::bench

int main(int argc, char** argv) {
  using namespace tolvane::bench;
  const std::vector<Clip> clips = clipsOfTheOneArgument(argc, argv, "clip_speed");
  if (clips.empty()) return EXIT_FAILURE;
  cv::setNumThreads(0);
  run(clips, {QUIL_ENGINE_DEFAULT, QUIL_ENGINE_LITE, QUIL_ENGINE_LITE_LINEAR, QUIL_ENGINE_SCALE});
  return EXIT_SUCCESS;
}
