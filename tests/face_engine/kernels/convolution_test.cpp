/*
 * Checks the convolution and deconvolution operators against plain loops. A Window and a Shape go
 * into Conv or Deconv, which derive the larger side, make random operands and fill in the
 * operator's call structure; expected() then computes the answer from that same structure.
 * forEachShape runs a check over all pairs of windows and shapes. The remaining tests change one
 * field of a valid call, or refuse some allocations, and look at the returned code.
 */
#include "kernels/convolution.h"

#include <array>
#include <climits>

#include "kernels/conv_kernels.h"
#include "kernels/deconvolution.h"
#include "support.h"

namespace face_engine {
namespace {

// Window rows and columns, then strides and dilations down and across.
using Window = std::array<int, 6>;

// The uneven paddings differ on all four sides, so swapped sides would show in the result.
constexpr PadParams kNoPad{};
constexpr PadParams kZeroPad{1, 1, 1, 1, kPadConstant, 1, 0};
constexpr PadParams kUnevenPad{2, 0, 1, 3, kPadConstant, 1, 0.5f};
constexpr PadParams kEdgePad{1, 2, 3, 0, kPadReplicate, 1, 0};

struct Shape {
  int inputs;
  int outputs;
  int groups;
  int height;  // of the smaller side: a convolution's output, a transposed convolution's input
  int width;
  PadParams pad;
  int biasTerm;
};

// Widths below, at and between whole vectors; odd and even channel counts.
constexpr Shape kShapes[] = {
    {3, 9, 1, 5, 11, kZeroPad, 1}, {2, 4, 1, 3, 8, kNoPad, 0},      {1, 5, 1, 1, 1, kNoPad, 1},
    {5, 6, 1, 3, 3, kZeroPad, 1},  {4, 10, 2, 4, 7, kUnevenPad, 1}, {3, 3, 3, 5, 6, kEdgePad, 1},
};

// The length covered by `places` window positions: 5 places of a 3-wide kernel at stride 2 cover 4
// * 2 + 2 * 1 + 1 = 11.
int span(int places, int kernel, int stride, int dilation) {
  return (places - 1) * stride + (kernel - 1) * dilation + 1;
}

// Works back from the smaller side to the larger one, so the windows fit exactly. In the example
// of 11 above, padding of 1 at both ends leaves a full side of 9.
struct Operands {
  Operands(const Window& w, const Shape& s)
      : weights(randomFloats(s.outputs * s.inputs / s.groups * w[0] * w[1])),
        bias(randomFloats(s.outputs)),
        fullHeight(span(s.height, w[0], w[2], w[4]) - s.pad.top - s.pad.bottom),
        fullWidth(span(s.width, w[1], w[3], w[5]) - s.pad.left - s.pad.right) {}

  Floats weights;
  Floats bias;
  int fullHeight;  // of the larger side, without its padding
  int fullWidth;
};

// `call` is declared last because its initialiser uses both tensors. It also points into `weights`
// and `bias`, so these must not be resized afterwards.
struct Conv : Operands {
  Conv(const Window& w, const Shape& s)
      : Operands(w, s),
        input(s.inputs, fullHeight, fullWidth),
        output(s.outputs, s.height, s.width, {}, 4),
        call{{w[0], w[1], w[2], w[3], w[4], w[5], s.biasTerm, s.groups, nullptr},
             s.pad,
             input,
             {s.inputs * s.outputs, w[0] * w[1], weights.data()},
             {s.outputs, s.biasTerm ? bias.data() : nullptr},
             output} {}

  // Runs one chosen method on the same operands, past the choice that op_convolution makes.
  int run(Convolution& method) {
    return method(&call.input, &call.weights, &call.bias, &call.params, &call.pad, &call.output);
  }

  // Summed in float and in the order of the weights, with the bias first or last.
  Floats expected(bool biasLast = false) const {
    // Read from the call and not from the constructor's arguments, so a test may change the call
    // first and still get the matching answer.
    const ConvParams& p = call.params;
    const int inputs = input.channels / p.group;
    return output.tabulate([&](int m, int y, int x) {
      // A bias term other than 1 counts as no bias. Deconv's loops instead take any value but
      // zero.
      const float offset = p.bias_term == 1 ? bias[m] : 0;
      const float* weight = &weights[m * inputs * call.weights.size];
      float sum = biasLast ? 0 : offset;
      for (int i = 0; i < inputs; ++i) {
        // Picks the input channel within the output's group. With 4 inputs, 10 outputs and 2
        // groups, output 7 lies in group 7 / 5 = 1 and reads channels 2 and 3.
        const int c = m / (output.channels / p.group) * inputs + i;
        for (int tap = 0; tap < call.weights.size; ++tap) {
          sum +=
              *weight++ * input.padded(c, y * p.stride_h + tap / p.kernel_w * p.dilation_h,
                                       x * p.stride_w + tap % p.kernel_w * p.dilation_w, call.pad);
        }
      }
      // Float addition depends on order, so the place of the bias decides whether an exact
      // comparison can hold.
      return biasLast ? sum + offset : sum;
    });
  }

  Tensor input;
  Tensor output;
  ConvolutionCall call;
};

// Here the input is the smaller side and the output the larger, the reverse of Conv.
struct Deconv : Operands {
  Deconv(const Window& w, const Shape& s)
      : Operands(w, s),
        input(s.inputs, s.height, s.width),
        output(s.outputs, fullHeight, fullWidth, {}, 4),
        call{{w[0], w[1], w[2], w[3], w[4], w[5], s.biasTerm, s.groups},
             s.pad,
             input,
             {s.inputs * s.outputs, w[0] * w[1], weights.data()},
             {s.outputs, s.biasTerm ? bias.data() : nullptr},
             output} {}

  // Gathers where the operator scatters.
  Floats expected() const {
    const DeconvParams& p = call.params;
    const int inputs = input.channels / p.group;
    return output.tabulate([&](int m, int y, int x) {
      double sum = p.bias_term ? bias[m] : 0;
      for (int tap = 0; tap < call.weights.size; ++tap) {
        // The position, on the input grid spread out by the stride, that this tap would have come
        // from.
        const int v = y + call.pad.top - tap / p.kernel_w * p.dilation_h;
        const int u = x + call.pad.left - tap % p.kernel_w * p.dilation_w;
        // Only multiples of the stride hold an input value: at stride 2, v = 4 is row 2 and v = 3
        // is a gap. A negative v either leaves a remainder or, like -2, gives row -1, which
        // contains() rejects.
        if (v % p.stride_h || u % p.stride_w || !input.contains(v / p.stride_h, u / p.stride_w)) {
          continue;
        }
        for (int i = 0; i < inputs; ++i) {
          // The input index runs fastest, then the tap, then the output. In Conv the taps run
          // fastest.
          sum += weights[(m * call.weights.size + tap) * inputs + i] *
                 input.at(m / (output.channels / p.group) * inputs + i, v / p.stride_h,
                          u / p.stride_w);
        }
      }
      return sum;
    });
  }

  Tensor input;
  Tensor output;
  DeconvolutionCall call;
};

template <typename Check>
void forEachShape(std::initializer_list<Window> windows, Check check) {
  for (const Window& window : windows) {
    for (const Shape& shape : kShapes) {
      SCOPED_TRACE(testing::PrintToString(window) + ", shape " + std::to_string(&shape - kShapes));
      check(window, shape);
    }
  }
}

constexpr Window k3x3{3, 3, 1, 1, 1, 1};
constexpr Window k3x3Dilated3{3, 3, 1, 1, 3, 3};

TEST(Convolution, DirectKernelsAgreeWithPlainLoops) {
  forEachShape({{1, 1, 1, 1, 1, 1},
                {1, 1, 2, 2, 1, 1},
                {2, 2, 1, 1, 1, 1},
                {3, 3, 1, 1, 1, 1},
                {3, 3, 1, 1, 2, 2},
                {3, 3, 1, 1, 4, 4},
                {3, 3, 1, 1, 8, 8},
                {3, 3, 2, 2, 1, 1},
                {4, 4, 4, 4, 1, 1},
                {5, 5, 1, 1, 1, 1},
                {5, 5, 2, 2, 1, 1},
                {7, 7, 1, 1, 1, 1},
                {7, 7, 2, 2, 1, 1},
                {1, 3, 1, 1, 1, 1},
                {1, 5, 1, 1, 1, 1},
                {1, 7, 1, 1, 1, 1},
                {3, 1, 1, 1, 1, 1},
                {5, 1, 1, 1, 1, 1},
                {7, 1, 1, 1, 1, 1}},
               [](const Window& window, const Shape& shape) {
                 Conv conv(window, shape);
                 // Makes sure that the pair really has a direct kernel; otherwise a fallback could
                 // pass the comparison unnoticed.
                 ASSERT_NE(findDirectKernel(conv.call.params), nullptr);
                 ASSERT_EQ(op_convolution(&conv.call), 0);
                 EXPECT_THAT(conv.output.values(), near(conv.expected()));
               });
}

TEST(Convolution, MatrixAndNaiveMethodsSumInTheOrderOfTheWeights) {
  forEachShape({k3x3Dilated3,
                {9, 9, 1, 1, 1, 1},
                {3, 3, 3, 3, 1, 1},
                {3, 3, 1, 1, 1, 2},
                {3, 1, 1, 1, 2, 2},
                {2, 3, 2, 1, 1, 1},
                {3, 3, 2, 2, 16, 16}},
               [](const Window& window, const Shape& shape) {
                 Conv conv(window, shape);
                 ASSERT_EQ(op_convolution(&conv.call), 0);
                 // Compared exactly. The method chosen by op_convolution adds the bias after the
                 // sum, while conv_group_naive starts from it, hence the two forms of expected().
                 EXPECT_EQ(conv.output.values(), conv.expected(true));
                 ASSERT_EQ(conv.run(conv_group_naive), 0);
                 EXPECT_EQ(conv.output.values(), conv.expected());
               });
}

TEST(Convolution, IgnoresSurplusInputAndABiasTermOtherThanOne) {
  Conv conv({3, 3, 2, 2, 1, 1}, kShapes[0]);
  // Shape 0 has 5 output rows, which need 11 padded input rows at stride 2; these pads make it 12.
  // The 12th is too little for a sixth window, so the output size still holds.
  conv.call.pad.right = conv.call.pad.bottom = 2;
  conv.call.params.bias_term = 2;
  ASSERT_EQ(op_convolution(&conv.call), 0);
  EXPECT_THAT(conv.output.values(), near(conv.expected()));
}

TEST(Convolution, RefusesInconsistentCalls) {
  // Some cases keep the output size right so that another check must catch them. Kernel width 2
  // with doubled dilation spans as much as width 3 but no longer fits 9 weights, and pads of -1
  // and 3 still add up to 2. An INT_MAX dilation overflows int once it is multiplied by the
  // kernel's reach of 2.
  const std::pair<void (*)(ConvolutionCall&), int> cases[] = {
      {[](auto& c) { c.input.data = nullptr; }, 2},
      {[](auto& c) { c.bias.data = nullptr; }, 2},
      {[](auto& c) { --c.output.width; }, 4},
      {[](auto& c) { ++c.output.height; }, 4},
      {[](auto& c) { c.params.stride_w = 0; }, 4},
      {[](auto& c) { c.params.group = 0; }, 4},
      {[](auto& c) { c.params.group = 2; }, 4},
      {[](auto& c) { c.params.dilation_w = INT_MAX; }, 4},
      {[](auto& c) { c.params.dilation_w *= 2, c.params.kernel_w = 2; }, 4},
      {[](auto& c) { c.pad.top = -1, c.pad.bottom = 3; }, 4},
      {[](auto& c) { c.pad.enable = 0; }, 4},
      {[](auto& c) { c.pad.mode = 2; }, 292},
  };
  // These windows reach the checks by different routes, and the codes must be the same for all.
  for (const Window& window : {k3x3, k3x3Dilated3, Window{1, 3, 1, 1, 1, 1}}) {
    for (const auto& entry : cases) {
      Conv conv(window, kShapes[0]);
      entry.first(conv.call);
      EXPECT_EQ(op_convolution(&conv.call), entry.second) << "case " << &entry - cases;
    }
  }
}

TEST(Convolution, CopesWithRefusedMemory) {
  const auto run = [](Conv& conv, int granted, int refused) {
    const RefusedAllocations refusal(granted, refused);
    return op_convolution(&conv.call);
  };
  Conv direct(k3x3, kShapes[0]);
  EXPECT_EQ(run(direct, 0, 1), 3);

  Conv dilated(k3x3Dilated3, kShapes[0]);
  ASSERT_EQ(run(dilated, 0, 1), 0);
  // The first refusal is survived: the result equals the sum that starts with the bias, bit for
  // bit, as conv_group_naive gives it.
  EXPECT_EQ(dilated.output.values(), dilated.expected());
  EXPECT_EQ(run(dilated, 0, 2), 3);
  EXPECT_EQ(run(dilated, 1, 1), 515);

  Conv unpadded(k3x3Dilated3, kShapes[2]);
  // With the caller's workspace and no padding the call succeeds although nine allocations would
  // be refused. The 7x7 input is gathered into 9 floats, and the last one is tap (2, 2) at
  // dilation 3, which is pixel (6, 6).
  Floats workspace(9);
  unpadded.call.params.workspace = workspace.data();
  ASSERT_EQ(run(unpadded, 0, 9), 0);
  EXPECT_EQ(workspace[8], unpadded.input.at(0, 6, 6));
}

TEST(Convolution, WinogradTileIsTheTransposedTransform) {
  Floats kernels(18);
  kernels[9 + 2] = 90;  // the second kernel's row 0, column 2
  Floats tiles(128);
  const OpWeights weights{2, 9, kernels.data()};
  OpVector destination = vectorOf(tiles);
  winograd_kernel_transform(&weights, 2, 1, &destination);
  // Kernel column 2 alone decides the tile's row here and kernel row 0 the place within it.
  // Without the transposition these eight numbers would run down column 7 of the 8x8 tile instead.
  EXPECT_THAT(Floats(&tiles[64 + 56], &tiles[64 + 56] + 8), near({90, -20, -20, 1, 1, 2, 2, 0}));
  EXPECT_NEAR(tiles[64 + 3 * 8], 4, 1e-5);
}

TEST(Deconvolution, EveryMethodAgreesWithPlainLoops) {
  forEachShape({{2, 2, 2, 2, 1, 1},
                k3x3,
                {3, 3, 2, 2, 1, 1},
                {4, 4, 1, 1, 1, 1},
                {4, 4, 2, 2, 1, 1},
                {4, 4, 4, 4, 1, 1},
                {1, 1, 1, 1, 1, 1},
                {5, 3, 3, 2, 1, 1},
                {3, 3, 2, 1, 1, 1},
                {3, 3, 1, 1, 1, 2},
                {3, 2, 2, 2, 3, 1}},
               [](const Window& window, const Shape& shape) {
                 // Run once through the operator's own choice of method and once through
                 // deconv_direct, because the choice may hide the general method.
                 Deconv best(window, shape);
                 ASSERT_EQ(op_deconvolution(&best.call), 0);
                 EXPECT_THAT(best.output.values(), near(best.expected()));

                 Deconv direct(window, shape);
                 DeconvolutionCall& c = direct.call;
                 ASSERT_EQ(
                     deconv_direct(&c.input, &c.weights, &c.bias, &c.pad, &c.params, &c.output), 0);
                 EXPECT_THAT(direct.output.values(), near(direct.expected()));
               });
}

TEST(Deconvolution, ReportsBadShapesAndRefusedMemory) {
  const auto run = [](Deconv& deconv, int granted) {
    const RefusedAllocations refusal(granted, 1);
    return op_deconvolution(&deconv.call);
  };
  Deconv table(k3x3, kShapes[0]);
  EXPECT_EQ(run(table, 0), 531);
  EXPECT_EQ(run(table, 1), 531);
  table.call.pad.enable = 0;
  EXPECT_EQ(op_deconvolution(&table.call), 532);

  Deconv grouped(k3x3, kShapes[4]);
  // The grouped call gets over the loss of its first allocation with a correct result, but not the
  // loss of its third.
  ASSERT_EQ(run(grouped, 0), 0);
  EXPECT_THAT(grouped.output.values(), near(grouped.expected()));
  EXPECT_EQ(run(grouped, 2), 531);
  // Four groups divide the 4 inputs but not the 10 outputs.
  grouped.call.params.group = 4;
  EXPECT_EQ(op_deconvolution(&grouped.call), 532);
}

}  // namespace
}  // namespace face_engine
