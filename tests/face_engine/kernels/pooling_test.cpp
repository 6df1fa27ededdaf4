/*
 * Checks plain, global and region pooling against slow loops or figures worked out by hand. The
 * reference reads the padded plane one element at a time, so it needs no special case for borders,
 * and it takes the number of windows from the output tensor. The refusal test spoils a valid call
 * in one way after another and checks the status and that nothing was written.
 */
#include "kernels/pooling.h"

#include <climits>
#include <cmath>

#include "support.h"

namespace face_engine {
namespace {

// A tap numbers the window's elements row by row: with a kernel of 3, tap 5 is row 1, column 2.
// The average divides by the whole kernel area, so padding counts as elements.
Floats expectedPooling(const Tensor& input, const PoolParams& p, const Tensor& output) {
  return output.tabulate([&](int c, int y, int x) {
    double maximum = -INFINITY;
    double sum = 0;
    for (int tap = 0; tap < p.kernel * p.kernel; ++tap) {
      const double value =
          input.padded(c, y * p.stride + tap / p.kernel, x * p.stride + tap % p.kernel, p.pad);
      maximum = std::max(maximum, value);
      sum += value;
    }
    return p.method == kPoolMax ? maximum : sum / (p.kernel * p.kernel);
  });
}

TEST(Pooling, WindowsAgreeWithPlainLoops) {
  const PadParams pads[] = {
      {}, {0, 1, 0, 1, kPadConstant, 1, 0}, {2, 1, 1, 2, kPadReplicate, 1, 0}};
  for (const auto& [kernel, stride] : {std::pair{2, 2}, {3, 2}, {3, 1}, {5, 1}, {4, 3}, {1, 1}}) {
    for (const int method : {kPoolMax, kPoolAverage}) {
      for (const PadParams& pad : pads) {
        SCOPED_TRACE(testing::Message() << kernel << '/' << stride << ", method " << method);
        const Tensor input(3, 8, 17);
        // The division drops a last window that does not fit: kernel 3 with stride 2 on 8 unpadded
        // rows gives (8 - 3) / 2 + 1 = 3 windows, and row 7 is not used.
        const Tensor output(3, (8 + pad.top + pad.bottom - kernel) / stride + 1,
                            (17 + pad.left + pad.right - kernel) / stride + 1);
        PoolingCall call{{stride, kernel, 0, 0, pad, method}, input, output, {}};
        const Floats expected = expectedPooling(input, call.params, output);
        ASSERT_EQ(op_pooling(&call), 0);
        EXPECT_THAT(output.values(), near(expected, 1e-6f));
        ASSERT_EQ(pool_padded(&call.input, &call.params, &call.output), 0);
        EXPECT_THAT(output.values(), near(expected, 1e-6f));
      }
    }
  }
}

TEST(Pooling, GlobalPoolingFillsEitherFormOfOutput) {
  for (const int side : {1, 3, 5}) {
    for (const int method : {kPoolMax, kPoolAverage}) {
      const Tensor input(6, side, side);
      const Tensor output(6, 1, 1);
      Floats vector(6);
      PoolingCall call{{1, side, 1, 0, {}, method}, input, output, vectorOf(vector)};
      ASSERT_EQ(op_pooling(&call), 0);
      EXPECT_THAT(output.values(), near(expectedPooling(input, call.params, output), 1e-6f));
      // The tensor still holds the first result, and the vector form must repeat it exactly.
      call.params.vector_output = 1;
      ASSERT_EQ(op_pooling(&call), 0);
      EXPECT_EQ(vector, output.values());
    }
  }
}

TEST(Pooling, RefusesInconsistentCallsWithoutWriting) {
  // The second entry changes nothing, so its 35 is the refused allocation. Without padding, a
  // kernel of 3 with stride 2 fits once in 4 rows, which contradicts the output's 2. A top of -1
  // with a bottom of 2 still adds up to one extra row, so the sizes agree and 292 has to come from
  // a separate check.
  const std::pair<void (*)(PoolingCall&), int> cases[] = {
      {[](auto& c) { c.input.data = nullptr; }, 34},
      {[](auto&) {}, 35},
      {[](auto& c) { c.params.stride = 0; }, 36},
      {[](auto& c) { c.output.channels = 1; }, 36},
      {[](auto& c) { c.output.width = 1; }, 36},
      {[](auto& c) { c.params.pad.enable = 0; }, 36},
      {[](auto& c) { c.params.method = 2; }, 36},
      {[](auto& c) { c.params.method = 2, c.params.global = 1; }, 36},
      {[](auto& c) { c.params.pad.top = -1, c.params.pad.bottom = 2; }, 292},
  };
  const Tensor input(2, 4, 4);
  const Tensor output(2, 2, 2);
  const Floats before = output.values();
  for (const auto& entry : cases) {
    PoolingCall call{{2, 3, 0, 0, {0, 1, 0, 1, kPadConstant, 1, 0}, kPoolMax}, input, output, {}};
    entry.first(call);
    const RefusedAllocations refusal(0, 1);
    EXPECT_EQ(op_pooling(&call), entry.second) << "case " << &entry - cases;
  }
  EXPECT_EQ(output.values(), before);
}

TEST(Pooling, RegionsAreScaledBinnedAndClipped) {
  const Tensor input(1, 3, 4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  const Tensor output(1, 2, 2);
  // The third region is cut to columns 2 and 3 of rows 1 and 2, so its first bin averages 7, 8, 11
  // and 12 to 9.5 and the empty bins give 0. A region without size still covers one element, here
  // the 6. The last one leaves the range of int once scaled.
  const std::pair<RoiParams, Floats> cases[] = {
      {{kPoolMax, 0.5f, 1, 0, 6, 2}, {3, 4, 7, 8}},  // columns 1..3: the middle one is in both bins
      {{kPoolAverage, 0.5f, 1, 0, 6, 2}, {2.5f, 3.5f, 6.5f, 7.5f}},
      {{kPoolAverage, 1, 2, 1, 5, 4}, {9.5f, 0, 0, 0}},
      {{kPoolMax, 1, 1, 1, 0, 0}, {6, 6, 6, 6}},
      {{kPoolMax, 1e30f, INT_MAX, INT_MIN, INT_MAX, INT_MAX}, {0, 0, 0, 0}},
  };
  for (const auto& [params, expected] : cases) {
    RoiPoolCall call{params, input, output};
    ASSERT_EQ(op_roi_pool(&call), 0);
    EXPECT_EQ(output.values(), expected);
  }
}

}  // namespace
}  // namespace face_engine
