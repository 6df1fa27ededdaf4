// A stopwatch, the process-wide random generator, the square and the integer square root.
#pragma once

#include <cmath>
#include <cstdint>

#include <opencv2/core.hpp>

namespace tcv {

// The state from which every generator of the library starts.
constexpr uint64_t kInitialRngState = 0xFFFFFFFF;

// With `start`, pushes the time and returns it; without, pops one and returns the nanoseconds
// since. At most 15 starts can be outstanding.
int64_t tictoc(bool start);

cv::RNG& theRNG();

template <typename T>
constexpr T square(T value) {
  return value * value;
}

// The square root, rounded down. (A double holds that of any 32-bit value closely enough.)
inline uint32_t isqrt(uint32_t value) {
  return static_cast<uint32_t>(std::sqrt(static_cast<double>(value)));
}

}  // namespace tcv
