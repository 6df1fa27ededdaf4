/*
 * Runs the operators and compares what they write with the same arithmetic done by plain scalar
 * code. A test typically fills a call struct, expects status 0 and checks the output, then spoils
 * a field of that call and expects a particular nonzero code. Calls within a test share their
 * operands, so a check can depend on what earlier calls left there.
 */
#include <cmath>
#include <numeric>

#include "kernels/vector_math.h"
#include "support.h"

namespace face_engine {
namespace {

// Planes of 15 floats run both the vector loops and their tails.
class Operators : public testing::Test {
 protected:
  // Expects the output to be function(channel, input value).
  template <typename Function>
  void expectMapped(Function function, float tolerance = 0) {
    // The mapping is evaluated from input after the operator has run, so it suits operators that
    // leave their input alone. With tolerance 0 the floats must match exactly, so the lambda has
    // to round as the operator does.
    const auto element = [&](int c, int y, int x) { return function(c, input.at(c, y, x)); };
    EXPECT_THAT(output.values(), near(input.tabulate(element), tolerance));
  }

  Tensor input{4, 3, 5};
  Tensor output{4, 3, 5};
  Floats a = randomFloats(4);
  Floats b = randomFloats(4);
};

TEST(VectorMath, FollowsTheMathsLibrary) {
  for (float x = -87; x < 88; x += 0.37f) {
    EXPECT_NEAR(exp_vec4(x)[1] / std::exp(double{x}), 1, 2e-7) << x;
    // The reference takes the logarithm of the rounded power instead of using x, so the rounding
    // of the power is not charged to log_vec4.
    const float power = std::exp(x);
    EXPECT_NEAR(log_vec4(power)[2], std::log(double{power}), 1e-7 * (1 + std::abs(x))) << x;
  }
  EXPECT_EQ(exp_vec4(0.0f)[0], 1);
  // Arguments are capped at about 88.376, so 100 gives a large finite value where the true power
  // would overflow a float.
  EXPECT_EQ(exp_vec4(100.0f)[0], exp_vec4(88.37625885009766f)[0]);
  EXPECT_TRUE(std::isfinite(exp_vec4(100.0f)[0]));
  EXPECT_EQ(bitsOf(log_vec4(0.0f))[0], -1);
  EXPECT_EQ(bitsOf(log_vec4(-2.0f))[3], -1);
}

TEST_F(Operators, SlopeActivation) {
  // A single slope serves all channels and four are taken one for each channel; the modulo below
  // covers both, as c % 1 is 0.
  for (Floats slopes : {Floats{0}, Floats{0.1f}, a}) {
    SlopeActivationCall call{kFormTensor, vectorOf(slopes), input, output, {}, {}};
    ASSERT_EQ(op_slope_activation(&call), 0);
    expectMapped([&](int c, float x) { return x < 0 ? slopes[c % slopes.size()] * x : x; });
  }

  Floats values{-2, 3, -4, -8, -1};
  Floats slopes{0.5f, 9, 0, 2, -1};
  // Input and output are the same vector. Five values leave a tail of one after a group of four:
  // -2 * 0.5 = -1, 3 stays although its slope is 9, and the tail gives -1 * -1 = 1.
  SlopeActivationCall call{kFormVector, vectorOf(slopes), {},
                           {},          vectorOf(values), vectorOf(values)};
  ASSERT_EQ(op_slope_activation(&call), 0);
  EXPECT_EQ(values, (Floats{-1, 3, 0, -16, 1}));
  call.slopes.count = 2;
  EXPECT_EQ(op_slope_activation(&call), 68);
  // The count is still 2, so 67 shows that the pointer is tested before the count.
  call.slopes.data = nullptr;
  EXPECT_EQ(op_slope_activation(&call), 67);
}

TEST_F(Operators, Sigmoid) {
  input.at(0, 0, 0) = -200;
  input.at(0, 0, 1) = 200;
  testing::internal::CaptureStdout();
  SigmoidCall call{kFormTensor, input, output, vectorOf(a), {3, b.data()}};
  EXPECT_EQ(op_sigmoid(&call), 0);
  expectMapped([](int, double x) { return 1 / (1 + std::exp(-x)); }, 2e-5f);
  call.form = kFormVector;
  EXPECT_EQ(op_sigmoid(&call), 52);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n\n\n\n");
}

TEST_F(Operators, SoftmaxOfLargeValues) {
  for (const int count : {1, 4, 11}) {
    Floats values = randomFloats(count);
    // A common shift leaves the softmax unchanged, but e to the 200 does not fit in a float, so
    // exponentiating the inputs directly would fail here.
    for (float& value : values) value += 200;
    double sum = 0;
    for (const double value : values) sum += std::exp(value);
    Floats expected;
    for (const double value : values) expected.push_back(static_cast<float>(std::exp(value) / sum));

    VectorSoftmaxCall call{vectorOf(values), vectorOf(values)};
    ASSERT_EQ(op_vector_softmax(&call), 0);
    EXPECT_THAT(values, near(expected, 2e-5f));
  }
  VectorSoftmaxCall call{vectorOf(a), {3, b.data()}};
  EXPECT_EQ(op_vector_softmax(&call), 356);
}

TEST_F(Operators, Scaling) {
  ChannelAffineCall affine{input, vectorOf(a), vectorOf(b), output};
  ASSERT_EQ(op_channel_affine(&affine), 0);
  expectMapped([&](int c, float x) { return a[c] + b[c] * x; });
  affine.scale.count = 3;
  EXPECT_EQ(op_channel_affine(&affine), 100);

  ScaleCall scale{kFormTensor, 3, input, output, {}, {}};
  ASSERT_EQ(op_scale(&scale), 0);
  expectMapped([](int, float x) { return 3 * x; });
  scale.form = kFormVector;
  EXPECT_EQ(op_scale(&scale), 388);

  Floats shift = randomFloats(4);
  Floats multiplier = randomFloats(4);
  for (const int flag : {0, 1}) {
    const OpVector add = flag ? vectorOf(b) : OpVector{};
    ScaleShiftCall scaleShift{flag, vectorOf(a), add, input, output};
    ASSERT_EQ(op_scale_shift(&scaleShift), 0);
    expectMapped([&](int c, float x) { return x * a[c] + (flag ? b[c] : 0); });

    NormScaleCall norm{input, output, add, vectorOf(a), vectorOf(shift), vectorOf(multiplier),
                       0,     flag};
    ASSERT_EQ(op_norm_scale(&norm), 0);
    expectMapped([&](int c, float x) {
      // The products with a[c] are formed before x comes in, and the exact comparison relies on
      // that grouping.
      return ((flag ? b[c] : 0) + a[c] * shift[c]) + x * (a[c] * multiplier[c]);
    });
  }
  ScaleShiftCall noAdd{1, vectorOf(a), {4, nullptr}, input, output};
  EXPECT_EQ(op_scale_shift(&noAdd), 626);
  noAdd.add.count = 0;
  EXPECT_EQ(op_scale_shift(&noAdd), 628);
}

TEST_F(Operators, EltwiseMayOverwriteItsLastInput) {
  const Tensor second(4, 3, 5);
  OpTensor inputs[] = {input, second, output};
  // The output list refers to the third input itself, so each check overwrites that operand and
  // hands its result to the next check.
  EltwiseCall call{0, {3, inputs}, {}, {1, &inputs[2]}};
  const auto check = [&](int operation, auto function) {
    // Worked out before the call, which destroys the third operand.
    const Floats expected = input.tabulate([&](int c, int y, int x) {
      return function(input.at(c, y, x), second.at(c, y, x), output.at(c, y, x));
    });
    call.operation = operation;
    ASSERT_EQ(op_eltwise(&call), 0);
    EXPECT_EQ(output.values(), expected) << operation;
  };
  check(kEltwiseProduct, [](float x, float y, float z) { return x * y * z; });
  check(kEltwiseMax, [](float x, float y, float z) { return std::max({x, y, z}); });
  check(kEltwiseSum, [](float x, float y, float z) { return x + y + z; });
  call.coefficients = {3, a.data()};
  check(kEltwiseSum, [&](float x, float y, float z) { return a[0] * x + a[1] * y + a[2] * z; });

  call.inputs.count = 2;
  EXPECT_EQ(op_eltwise(&call), 260);
  call.operation = kEltwiseMax;
  inputs[1].data = nullptr;
  EXPECT_EQ(op_eltwise(&call), 258);
  // The data is still null, so 260 shows that the shapes are compared before the pointers.
  inputs[1].step += 4;
  EXPECT_EQ(op_eltwise(&call), 260);
}

TEST_F(Operators, InnerProduct) {
  // The copy has no gaps between planes, so the vector form sees the same 60 numbers as the tensor
  // form and must give the same products.
  Floats flat = input.values();
  const Floats weights = randomFloats(4 * 60);
  InnerProductCall call{0,           0,          input, vectorOf(flat), {4, 60, weights.data()},
                        vectorOf(a), vectorOf(b)};
  for (const int form : {kFormTensor, kFormVector}) {
    for (const int biasTerm : {0, 1}) {
      call.form = form;
      call.bias_term = biasTerm;
      ASSERT_EQ(op_inner_product(&call), 0);
      for (int i = 0; i < 4; ++i) {
        const double start = biasTerm ? a[i] : 0;
        EXPECT_NEAR(b[i], std::inner_product(flat.begin(), flat.end(), &weights[i * 60], start),
                    1e-5);
      }
    }
  }
  call.weights.size = 59;
  EXPECT_EQ(op_inner_product(&call), 132);
  call.form = 2;
  EXPECT_EQ(op_inner_product(&call), 132);
}

TEST_F(Operators, LocalResponseNormalisationInPlace) {
  for (const int region : {kLrnAcrossChannels, kLrnWithinChannel}) {
    for (const int size : {1, 2, 3, 5}) {
      // The divisor is the full window even where part of it lies outside. For size 3 across
      // channels, channel 0 adds the squares of channels 0 and 1 and still divides by 3.
      const int count = region == kLrnAcrossChannels ? size : size * size;
      const Floats expected = input.tabulate([&](int c, int y, int x) {
        double sum = 0;
        for (int i = 0; i < count; ++i) {
          // An even window leans towards the lower indexes: size 2 at c covers c - 1 and c.
          const int n = region == kLrnAcrossChannels ? c + i - size / 2 : c;
          const int v = region == kLrnAcrossChannels ? y : y + i / size - size / 2;
          const int u = region == kLrnAcrossChannels ? x : x + i % size - size / 2;
          if (n >= 0 && n < 4 && input.contains(v, u)) sum += std::pow(input.at(n, v, u), 2);
        }
        return input.at(c, y, x) * std::pow(1 + 2 * sum / count, -0.75);
      });
      const Tensor both(4, 3, 5, input.values());
      LrnCall call{{size, 2, 0.75f, region}, both, both};
      ASSERT_EQ(op_lrn(&call), 0);
      EXPECT_THAT(both.values(), near(expected, 1e-6f)) << region << ", size " << size;
    }
  }

  LrnCall call{{3, 1, 1, 2}, input, output};
  EXPECT_EQ(op_lrn(&call), 322);
  call.params.region = kLrnAcrossChannels;
  const RefusedAllocations refusal(0, 1);
  EXPECT_EQ(op_lrn(&call), 323);
}

}  // namespace
}  // namespace face_engine
