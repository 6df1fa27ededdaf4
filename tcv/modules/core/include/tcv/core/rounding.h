// Every conversion from a floating value to an integer goes through these. They are defined for any
// input: what is out of range saturates, and NaN gives 0.
#pragma once

#include <algorithm>
#include <cfloat>
#include <climits>
#include <limits>
#include <type_traits>

namespace tcv {

// Toward zero.
inline int truncToInt(double value) {
  if (value > INT_MIN && value < INT_MAX) return static_cast<int>(value);
  return value > 0 ? INT_MAX : value < 0 ? INT_MIN : 0;
}

// To the nearest, ties away from zero. (OpenCV's cvRound and saturate_cast send ties to even.)
inline int roundToInt(double value) {
  // The double just below one half: with 0.5 itself the sum would carry that very value up to 1.
  constexpr double kHalf = 0.5 - DBL_EPSILON / 4;
  return truncToInt(value + __builtin_copysign(kHalf, value));
}

// To an element type: rounded and limited to its range if that is an integer type.
template <typename T>
T saturateTo(double value) {
  if constexpr (std::is_floating_point_v<T>) {
    return static_cast<T>(value);
  } else {
    static_assert(std::numeric_limits<T>::max() <= INT_MAX);
    return static_cast<T>(std::clamp<int>(roundToInt(value), std::numeric_limits<T>::min(),
                                          std::numeric_limits<T>::max()));
  }
}

// A divisor that may have vanished.
inline double atLeastEpsilon(double value) { return std::max(value, DBL_EPSILON); }

}  // namespace tcv
