// Operands that own their floats, for the tests of the operators.
#pragma once

#include <vector>

#include <gmock/gmock.h>

#include "kernels/entry_points.h"

namespace face_engine {

using Floats = std::vector<float>;

// Repeatable values in [-1, 1).
Floats randomFloats(int count);

inline OpVector vectorOf(Floats& values) {
  return {static_cast<int>(values.size()), values.data()};
}

// Its block ends with its last plane, so that the sanitizers see any overrun. The gaps between
// planes hold NaN, which spoils any result that takes them in.
class Tensor : public OpTensor {
 public:
  // Random unless `values` are given. `extraStep` widens the step beyond the smallest.
  Tensor(int planes, int rows, int columns, Floats values = {}, int extraStep = 0);
  Tensor(const Tensor&) = delete;

  float& at(int c, int y, int x) const { return plane(c)[y * width + x]; }
  bool contains(int y, int x) const { return y >= 0 && y < height && x >= 0 && x < width; }

  // Element (y, x) of the plane after padding.
  float padded(int c, int y, int x, const PadParams& pad) const;

  // Without the gaps.
  Floats values() const;

  // function(c, y, x) for every element, in the order of values().
  template <typename Function>
  Floats tabulate(Function function) const {
    Floats table;
    for (int i = 0; i < channels * area(); ++i) {
      table.push_back(static_cast<float>(function(i / area(), i % area() / width, i % width)));
    }
    return table;
  }

 private:
  Floats block_;
};

inline auto near(const Floats& expected, float tolerance = 1e-4f) {
  return testing::Pointwise(testing::FloatNear(tolerance), expected);
}

// While it lives, `count` calls of malloc fail after the first `granted` ones.
class RefusedAllocations {
 public:
  RefusedAllocations(int granted, int count);
  ~RefusedAllocations();
};

}  // namespace face_engine
