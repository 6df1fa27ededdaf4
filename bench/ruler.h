// The unit in which speed is stated, so that figures compare across machines: the time that OpenCV
// takes, on one thread, to convert a 1920 x 1080 NV21 frame to BGR.
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

namespace tolvane::bench {

template <typename Work>
double secondsFor(Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The median of some conversions, timed now.
inline double rulerSeconds() {
  cv::setNumThreads(0);
  cv::Mat nv21(1080 * 3 / 2, 1920, CV_8U);
  cv::randu(nv21, 0, 256);
  cv::Mat bgr;
  std::vector<double> times(31);
  for (double& time : times) {
    time = secondsFor([&] { cv::cvtColor(nv21, bgr, cv::COLOR_YUV2BGR_NV21); });
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Adds the column "rulers" to a benchmark whose iterations took `seconds` in all.
inline void reportRulers(benchmark::State& state, double seconds) {
  state.counters["rulers"] = seconds / static_cast<double>(state.iterations()) / rulerSeconds();
}

// Times `step`, which returns whether the frame went as the benchmark's name says.
template <typename Step>
void measure(benchmark::State& state, Step step) {
  double total = 0;
  for ([[maybe_unused]] auto iteration : state) {
    bool asNamed = false;
    const double seconds = secondsFor([&] { asNamed = step(); });
    if (!asNamed) return state.SkipWithError("the frame had another outcome");
    state.SetIterationTime(seconds);
    total += seconds;
  }
  reportRulers(state, total);
}

// The options of a benchmark that uses `measure`.
inline void common(benchmark::internal::Benchmark* benchmark) {
  benchmark->UseManualTime()->Unit(benchmark::kMicrosecond);
}

}  // namespace tolvane::bench
