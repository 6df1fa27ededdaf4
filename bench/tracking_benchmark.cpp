// What a frame costs through the C interface, in rulers (see ruler.h).
#include <cmath>

#include "ruler.h"
#include "support/caller.h"

namespace tolvane::bench {
namespace {

using test::Caller;
using test::CameraFrame;

const cv::Size kFullHd(1920, 1080);

// An object, 200 x 200 at 1080p, that swings to and fro and a little in size; the frames can be
// played round and round.
struct Loop {
  explicit Loop(cv::Size size) : scene(size) {
    constexpr int kFrames = 32;
    const double unit = size.height / 1080.0;
    for (int i = 0; i < kFrames; ++i) {
      const double phase = 2 * CV_PI * i / kFrames;
      const double side = (200 + 6 * std::sin(phase)) * unit;
      const cv::Rect2d box(size.width / 2.0 + (40 * std::sin(phase) - 100) * unit,
                           (440 + 25 * std::cos(phase)) * unit, side, side);
      if (i == 0) first = box;
      frames.emplace_back(scene.draw({{box}}));
    }
  }

  const CameraFrame& next() { return frames[played++ % frames.size()]; }

  test::Scene scene;
  cv::Rect first;
  std::vector<CameraFrame> frames;
  size_t played = 0;
};

// Takes a target past the face checks of its first two seconds.
void settle(Caller& caller, Loop& loop) {
  caller.mark(loop.first);
  for (int i = 0; i < 64; ++i) caller.track(loop.next());
}

void held(benchmark::State& state) {
  Loop loop({static_cast<int>(state.range(1)), static_cast<int>(state.range(2))});
  Caller caller(loop.scene.size(), static_cast<int>(state.range(0)));
  settle(caller, loop);
  measure(state, [&] { return caller.track(loop.next()) == QUIL_OK; });
}

// The object is gone, and a look-alike gives the search something to examine and turn down.
void lost(benchmark::State& state) {
  Loop loop(kFullHd);
  Caller caller(kFullHd, static_cast<int>(state.range(0)));
  settle(caller, loop);
  const CameraFrame frame(loop.scene.draw({{{700, 100, 90, 420}, test::kRed, 0, true}}));
  QUIL_Update(caller.handle(), &frame.record(), {}, 0);
  measure(state, [&] { return caller.track(frame) == QUIL_OPERATION_FAILED; });
}

// The search for the object under the point, and its first training.
void touch(benchmark::State& state) {
  const Loop loop(kFullHd);
  Caller caller(kFullHd);
  measure(state, [&] {
    caller.touch((loop.first.tl() + loop.first.br()) / 2);
    return caller.track(loop.frames[0]) == QUIL_OK;
  });
}

BENCHMARK(held)
    ->ArgNames({"engine", "width", "height"})
    ->ArgsProduct({{2, 3, 4, 5}, {1920}, {1080}})
    ->Args({2, 640, 480})
    ->Args({2, 3840, 2160})
    ->Iterations(1024)
    ->Apply(common);
BENCHMARK(lost)->ArgName("engine")->DenseRange(2, 5)->Iterations(512)->Apply(common);
BENCHMARK(touch)->Iterations(64)->Apply(common);

}  // namespace
}  // namespace tolvane::bench
