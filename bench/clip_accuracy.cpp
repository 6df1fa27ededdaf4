// Tracks annotated clips, fed as NV21, in one pass from the first box, and prints for each engine
// and clip the success AUC, the precision at 20 pixels and the time a frame.
#include <cstdio>
#include <cstdlib>
#include <map>

#include "clips.h"
#include "ruler.h"
#include "support/caller.h"

namespace tolvane::bench {
namespace {

// Each clip is decoded once by run, and scoreClip then plays the same frames to every engine, with
// a fresh caller that gets the first box and no correction after it. Score serves at two levels:
// frames are added with a weight of 1/frames to make a clip's row, and clips with 1/clips to make
// an engine's mean, so a short clip counts as much as a long one. The default engine's mean AUC
// then decides the exit code.
struct Score {
  double auc = 0;
  double precision = 0;
  double lost = 0;  // the share of frames without a result
  double milliseconds = 0;

  void add(const Score& other, double weight) {
    auc += other.auc * weight;
    precision += other.precision * weight;
    lost += other.lost * weight;
    milliseconds += other.milliseconds * weight;
  }

  void print(const std::string& clip, int engine) const {
    std::printf("%-12s %6d %7.3f %9.3f %6.3f %8.3f\n", clip.c_str(), engine, auc, precision, lost,
                milliseconds);
  }
};

// The share of the thresholds 0, 0.05, ... 1 that an overlap exceeds.
double successOf(double overlap) {
  // The comparison is strict: an overlap of 0 scores 0, 0.5 passes steps 0 to 9 for 10/21 = 0.476,
  // and a perfect 1 passes 20 of 21, so no AUC exceeds 0.952.
  int passed = 0;
  for (int step = 0; step <= 20; ++step) passed += overlap > step / 20.0;
  return passed / 21.0;
}

Score scoreClip(const Clip& clip, const std::vector<test::CameraFrame>& frames, int engine) {
  const cv::Size size(frames[0].record().width, frames[0].record().height);
  test::Caller caller(size, engine);
  caller.set(QUIL_PROPERTY_MIN_SIZE, kClipMinTargetSize);
  cv::Rect2d box = cv::Rect(clip.truth[0]) & cv::Rect({}, size);
  caller.mark(box);

  Score score;
  for (size_t i = 0; i < frames.size(); ++i) {
    const double seconds = secondsFor([&] { caller.track(frames[i]); });
    const bool lost = caller.box().empty();
    if (!lost) box = caller.box();  // a frame without a result repeats the last box
    const cv::Rect2d& truth = clip.truth[i];
    // The sums of the corners differ by twice the distance between the centres, hence the half:
    // centres 12 and 16 pixels apart give a norm of 40, and the resulting 20 still counts as near.
    const bool near = cv::norm(box.tl() + box.br() - truth.tl() - truth.br()) / 2 <= 20;
    score.add({successOf(test::overlap(box, truth)), near ? 1.0 : 0, lost ? 1.0 : 0, seconds * 1e3},
              1.0 / static_cast<double>(frames.size()));
  }
  return score;
}

int run(const std::vector<Clip>& clips, const std::vector<int>& engines, double leastAuc) {
  std::map<int, Score> means;
  std::printf("%-12s %6s %7s %9s %6s %8s\n", "clip", "engine", "AUC", "precision", "lost", "ms");
  for (const Clip& clip : clips) {
    std::vector<test::CameraFrame> frames;
    for (const cv::Mat& bgr : clip.readFrames(clip.truth.size())) frames.emplace_back(bgr);
    for (const int engine : engines) {
      const Score score = scoreClip(clip, frames, engine);
      score.print(clip.name, engine);
      means[engine].add(score, 1.0 / static_cast<double>(clips.size()));
    }
  }
  for (const auto& [engine, mean] : means) mean.print("mean", engine);

  // The bound of 0 that stands in without LEAST_AUC is met by any mean.
  if (means[QUIL_ENGINE_DEFAULT].auc >= leastAuc) return EXIT_SUCCESS;
  std::fprintf(stderr, "The default engine's mean AUC is under %.3f\n", leastAuc);
  return EXIT_FAILURE;
}

}  // namespace
}  // namespace tolvane::bench

int main(int argc, char** argv) {
  using namespace tolvane::bench;
  const std::vector<Clip> clips = argc >= 2 ? findClips(argv[1]) : std::vector<Clip>();
  if (clips.empty() || argc > 3) {
    std::fputs(
        "usage: clip_accuracy CLIPS_FOLDER [LEAST_AUC]\n"
        "With LEAST_AUC only the default engine runs, and must reach that mean.\n",
        stderr);
    return EXIT_FAILURE;
  }
  cv::setNumThreads(0);
  if (argc == 3) return run(clips, {QUIL_ENGINE_DEFAULT}, std::strtod(argv[2], nullptr));
  return run(clips,
             {QUIL_ENGINE_DEFAULT, QUIL_ENGINE_LITE, QUIL_ENGINE_LITE_LINEAR, QUIL_ENGINE_SCALE},
             0);
}
