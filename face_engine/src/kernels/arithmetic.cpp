/*
 * Scales, shifts, combines and multiplies tensors and vectors. The public functions check their
 * arguments first and write nothing when they return an error. Scaling treats one channel at a
 * time with that channel's own numbers; element-wise operations fold all inputs at one position
 * before going to the next; inner products run a row of weights against the whole input for each
 * output. Vector forms view their data as a single plane and reuse the tensor code.
 */
#include "kernels/arithmetic.h"

#include "kernels/float4.h"
#include "kernels/op_result.h"

namespace face_engine {
namespace {

void scaleRun(const float* from, int count, float factor, float* to) {
  const auto scale = [factor](auto x) { return x * factor; };
  mapRun(count, to, scale, from);
}

void affineRun(const float* from, int count, float factor, float shift, float* to) {
  const auto affine = [=](auto x) { return x * factor + shift; };
  mapRun(count, to, affine, from);
}

// Plane c of `output` when it is stepped like `input`.
float* planeLike(const OpTensor& input, const OpTensor& output, int c) {
  // The output's own step is not consulted: with an input step of 16, plane 2 starts 32 floats in.
  return output.data + c * input.step;
}

int checkScaleShift(const OpTensor& input, int addFlag, const OpVector* add, const OpVector& factor,
                    const OpTensor& output) {
  if (!sameShape(input, output) || factor.count != input.channels || input.step < 4) {
    return kScaleShiftBadShape;
  }
  // `add` is read only when the flag is 1, so it may be null otherwise.
  if (addFlag == 1 && add->count != input.channels) return kScaleShiftBadShape;
  if (addFlag == 1 && !add->data) return kScaleShiftNullData;
  return input.data && factor.data && output.data ? kOpOk : kScaleShiftNullData;
}

// `nullResult` is the code for a missing tensor array or missing output data, which differs
// between the operations. An input without data gives kEltwiseNull in all of them.
int checkEltwise(const TensorList& inputs, const OpTensor& output, int nullResult) {
  if (inputs.count < 2) return kEltwiseBadParams;
  if (!inputs.tensors || !output.data) return nullResult;
  for (int j = 0; j < inputs.count; ++j) {
    const OpTensor& input = inputs.tensors[j];
    if (!sameShape(input, output) || input.step != output.step) return kEltwiseBadParams;
    if (!input.data) return kEltwiseNull;
  }
  return kOpOk;
}

// Folds the inputs with `combine`, after weighting them if there are coefficients. Every input is
// read before the output is written, because the output may be any of them.
template <typename Combine>
void foldTensors(const TensorList& inputs, const float* coefficients, Combine combine,
                 const OpTensor& output) {
  for (int c = 0; c < output.channels; ++c) {
    // The argument `value` only passes a type, Float4 or float; the first term replaces its
    // content.
    const auto foldAt = [&](int i, auto value) {
      for (int j = 0; j < inputs.count; ++j) {
        auto term = load<decltype(value)>(inputs.tensors[j].plane(c) + i);
        // Coefficients of 1 and -1 turn the sum of 5 and 3 into 2.
        if (coefficients) term = term * coefficients[j];
        value = j == 0 ? term : combine(value, term);
      }
      store(output.plane(c) + i, value);
    };
    int i = 0;
    // An area of 10 takes vectors at 0 and 4, then single values at 8 and 9.
    for (; i + 4 <= output.area(); i += 4) foldAt(i, Float4{});
    for (; i < output.area(); ++i) foldAt(i, float{});
  }
}

// The sum of one output of an inner product. Of each block of eight products the first four go to
// the first of Vectors lane sums and the others to the last; what is left goes to a scalar.
template <int Vectors>
class DotProduct {
 public:
  // The bias enters as the start of the scalar sum. Vectors must be 1 or 2, because there are two
  // lane sums to index.
  explicit DotProduct(float start) : scalar_(start) {}

  // The sums carry on from call to call, so an output can be gathered plane by plane. A count of
  // 20 makes two blocks of eight and four scalar products.
  void add(const float* a, const float* b, int count) {
    int i = 0;
    for (; i + 8 <= count; i += 8) {
      lanes_[0] = addProduct(lanes_[0], load4(a + i), load4(b + i));
      // With Vectors 1 this is lanes_[0] again and adds to what the line above has just stored.
      lanes_[Vectors - 1] = addProduct(lanes_[Vectors - 1], load4(a + i + 4), load4(b + i + 4));
    }
    for (; i < count; ++i) scalar_ += a[i] * b[i];
  }

  float total() const {
    // lanes_[1] is still zero if Vectors is 1. Floating-point sums depend on their grouping, so
    // another order here can change the last bits of a result.
    const Float4 sum = lanes_[0] + lanes_[1];
    return (sum[0] + sum[2]) + (sum[1] + sum[3]) + scalar_;
  }

 private:
  Float4 lanes_[2] = {0.0f, 0.0f};
  float scalar_;
};

// Weights lie densely, without the padding that planes may have: for 2 channels of 9 values each
// output takes 18 weights, and the next row follows at once. The weights must hold output.count x
// channels x area values.
template <int Vectors>
int multiplyRows(const OpTensor& input, const OpWeights& weights, const OpVector& bias,
                 int biasTerm, const OpVector& output) {
  // The bias count must match even when biasTerm says that the bias is not used.
  if (output.count != bias.count || !input.data || !weights.data || !output.data ||
      (biasTerm == 1 && !bias.data)) {
    return kInnerProductBadParams;
  }
  const float* row = weights.data;
  for (int i = 0; i < output.count; ++i) {
    DotProduct<Vectors> dot(biasTerm == 1 ? bias.data[i] : 0.0f);
    for (int c = 0; c < input.channels; ++c, row += input.area()) {
      dot.add(input.plane(c), row, input.area());
    }
    output.data[i] = dot.total();
  }
  return kOpOk;
}

}  // namespace

int channel_affine(const OpTensor* input, const OpVector* shift, const OpVector* scale,
                   OpTensor* output) {
  if (!input || !shift || !scale || !output) return kAffineNull;
  if (!input->data || !shift->data || !scale->data || !output->data) return kAffineNull;
  if (!sameShape(*input, *output) || shift->count != input->channels ||
      scale->count != input->channels) {
    return kAffineBadShape;
  }
  for (int c = 0; c < input->channels; ++c) {
    affineRun(input->plane(c), input->area(), scale->data[c], shift->data[c],
              planeLike(*input, *output, c));
  }
  return kOpOk;
}

int scale_by_constant(const OpTensor* input, float factor, OpTensor* output) {
  if (!input || !output) return kScaleNullDescriptor;
  if (!input->data || !output->data) return kScaleNullData;
  if (input->data == output->data && factor == 1) return kOpOk;
  for (int c = 0; c < input->channels; ++c) {
    scaleRun(input->plane(c), input->area(), factor, planeLike(*input, *output, c));
  }
  return kOpOk;
}

int scale_by_constant(const OpVector* input, float factor, OpVector* output) {
  if (!input || !output) return kScaleNullDescriptor;
  const OpTensor from = asOnePlane(*input);
  OpTensor to = asOnePlane(*output);
  return scale_by_constant(&from, factor, &to);
}

int scale_shift(const OpTensor* input, int addFlag, const OpVector* add, const OpVector* factor,
                OpTensor* output) {
  if (const int error = checkScaleShift(*input, addFlag, add, *factor, *output)) return error;
  for (int c = 0; c < input->channels; ++c) {
    float* to = planeLike(*input, *output, c);
    if (addFlag == 1) {
      // Runs over the full step and not just the area, so any padding behind the plane is changed
      // too.
      affineRun(input->plane(c), input->step, factor->data[c], add->data[c], to);
    } else {
      scaleRun(input->plane(c), input->step, factor->data[c], to);
    }
  }
  return kOpOk;
}

int norm_scale(const OpTensor* input, int addFlag, const OpVector* add, const OpVector* factor,
               const OpVector* shift, const OpVector* multiplier, OpTensor* output) {
  if (const int error = checkScaleShift(*input, addFlag, add, *factor, *output)) return error;
  if (!shift->data || !multiplier->data) return kScaleShiftNullData;
  for (int c = 0; c < input->channels; ++c) {
    // Folds factor * (x * multiplier + shift) + add into one product and one sum. With factor 2,
    // multiplier 0.5, shift 3 and add 1, an x of 4 gives 4 * 1 + 7 = 11.
    const float offset = factor->data[c] * shift->data[c];
    affineRun(input->plane(c), input->step, factor->data[c] * multiplier->data[c],
              addFlag == 1 ? add->data[c] + offset : offset, planeLike(*input, *output, c));
  }
  return kOpOk;
}

int eltwise(const TensorList* inputs, const OpVector* coefficients, int operation,
            TensorList* outputs) {
  // `coefficients` must be given for every operation, though only the sum reads it.
  if (!inputs || !coefficients || !outputs) return kEltwiseNull;
  if (outputs->count != 1) return kEltwiseBadParams;
  if (!outputs->tensors) return kEltwiseNull;
  switch (operation) {
    case kEltwiseProduct:
      return eltwise_prod(inputs, outputs->tensors);
    case kEltwiseSum:
      return eltwise_sum(inputs, coefficients, outputs->tensors);
    case kEltwiseMax:
      return eltwise_max(inputs, outputs->tensors);
    default:
      return kEltwiseBadParams;
  }
}

int eltwise_prod(const TensorList* inputs, OpTensor* output) {
  if (const int error = checkEltwise(*inputs, *output, kEltwiseNull)) return error;
  const auto product = [](auto a, auto b) { return a * b; };
  foldTensors(*inputs, nullptr, product, *output);
  return kOpOk;
}

int eltwise_sum(const TensorList* inputs, const OpVector* coefficients, OpTensor* output) {
  if (const int error = checkEltwise(*inputs, *output, kEltwiseBadParams)) return error;
  // Without coefficient data this is a plain sum, and their count does not matter.
  if (coefficients->data && coefficients->count != inputs->count) return kEltwiseBadParams;
  const auto sum = [](auto a, auto b) { return a + b; };
  foldTensors(*inputs, coefficients->data, sum, *output);
  return kOpOk;
}

int eltwise_max(const TensorList* inputs, OpTensor* output) {
  if (const int error = checkEltwise(*inputs, *output, kEltwiseBadParams)) return error;
  const auto maximum = [](auto a, auto b) { return larger(a, b); };
  foldTensors(*inputs, nullptr, maximum, *output);
  return kOpOk;
}

// Keeps the two halves of each block in separate sums, while the vector form below uses one, so
// the two may round differently.
int inner_product(const OpTensor* input, const OpWeights* weights, const OpVector* bias,
                  int biasTerm, OpVector* output) {
  return multiplyRows<2>(*input, *weights, *bias, biasTerm, *output);
}

int inner_product(const OpVector* input, const OpWeights* weights, const OpVector* bias,
                  int biasTerm, OpVector* output) {
  // There must be one row for each output, with one weight for each input element, because
  // multiplyRows steps through the weights by the input's size.
  if (weights->count != output->count || weights->size != input->count) {
    return kInnerProductBadParams;
  }
  return multiplyRows<1>(asOnePlane(*input), *weights, *bias, biasTerm, *output);
}

}  // namespace face_engine
