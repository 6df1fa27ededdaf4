// Small numeric helpers of the engine, which stands apart from the support library.
#pragma once

#include <climits>

namespace face_engine {

// Toward zero, saturating; 0 for NaN.
inline int truncToInt(float value) {
  constexpr float kLimit = 2147483648.0f;
  if (value >= kLimit) return INT_MAX;
  if (value <= -kLimit) return INT_MIN;
  return value == value ? static_cast<int>(value) : 0;
}

// Not std::clamp: its checked form calls into the C++ runtime library.
template <typename T>
constexpr T limit(T value, T low, T high) {
  return value < low ? low : (value > high ? high : value);
}

// `multiple` is a power of two.
constexpr int roundUp(int value, int multiple) { return (value + multiple - 1) & -multiple; }
constexpr int roundDown(int value, int multiple) { return value & -multiple; }

// Orders items[first..last] by decreasing key. The order of equal keys is arbitrary, but the same
// on every platform, which std::sort does not promise.
template <typename T, typename Key>
void sortDecreasing(T* items, int first, int last, Key key) {
  const auto exchange = [items](int a, int b) {
    const T held = items[a];
    items[a] = items[b];
    items[b] = held;
  };
  while (first < last) {
    const float pivot = key(items[last]);
    int middle = first;
    for (int i = first; i < last; ++i) {
      if (key(items[i]) > pivot) exchange(middle++, i);
    }
    exchange(middle, last);

    // Recursion into the shorter side keeps the stack shallow.
    if (middle - first < last - middle) {
      sortDecreasing(items, first, middle - 1, key);
      first = middle + 1;
    } else {
      sortDecreasing(items, middle + 1, last, key);
      last = middle - 1;
    }
  }
}

}  // namespace face_engine
