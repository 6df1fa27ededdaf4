/*
 * Applies rectifiers, the logistic function and softmax to tensors and vectors. The element-wise
 * functions check their descriptors and then run over the area of each plane; their vector forms
 * wrap the data as tensors to share that code and its checks. Softmax needs the maximum and the
 * sum of the whole vector, so it makes several passes of its own.
 */
#include "kernels/activation.h"

#include <cmath>
#include <cstdio>

#include "kernels/op_result.h"
#include "kernels/vector_math.h"

namespace face_engine {
namespace {

void applySlope(const float* from, int count, float slope, float* to) {
  const auto rectify = [](auto x) { return larger(0.0f, x); };
  const auto leak = [slope](auto x) { return choose(x < 0.0f, x * slope, x); };
  // Zero has its own path because x * 0 would give -0 for a negative x and NaN for minus infinity.
  if (slope == 0) {
    mapRun(count, to, rectify, from);
  } else {
    mapRun(count, to, leak, from);
  }
}

// Two overloads instead of one generic lambda, since vectors use the approximate functions and
// single values the exact one.
struct Logistic {
  Float4 operator()(Float4 x) const { return reciprocal(exp_vec4(0.0f - x) + 1.0f); }
  float operator()(float x) const { return logistic(x); }
};

}  // namespace

int slope_act(const OpTensor* input, const OpVector* slopes, OpTensor* output) {
  if (!input || !slopes || !output) return kSlopeNullDescriptor;
  if (!input->data || !slopes->data || !output->data) return kSlopeNullData;
  const bool shared = slopes->count == 1;
  if ((!shared && slopes->count != input->channels) || !sameShape(*input, *output)) {
    return kSlopeBadShape;
  }
  for (int c = 0; c < input->channels; ++c) {
    applySlope(input->plane(c), input->area(), slopes->data[shared ? 0 : c], output->plane(c));
  }
  return kOpOk;
}

int slope_act_vector(const OpVector* input, const OpVector* slopes, OpVector* output) {
  if (!input || !slopes || !output) return kSlopeNullDescriptor;
  // With a slope for each element, each element is a channel.
  const auto asTensor = [slopes](const OpVector& vector) {
    // Three slopes turn three elements into three channels of one value, which satisfies the check
    // of slopes against channels.
    return slopes->count == 1 ? asOnePlane(vector) : planesAt(vector.data, vector.count, 1, 1, 1);
  };
  const OpTensor from = asTensor(*input);
  OpTensor to = asTensor(*output);
  return slope_act(&from, slopes, &to);
}

int sigmoid(const OpTensor* input, OpTensor* output) {
  if (!input || !output) return kSigmoidNullDescriptor;
  if (!input->data || !output->data) return kSigmoidNullData;
  if (!sameShape(*input, *output) || input->step != output->step) return kSigmoidBadShape;
  for (int c = 0; c < input->channels; ++c) {
    mapRun(input->area(), output->plane(c), Logistic{}, input->plane(c));
  }
  return kOpOk;
}

int sigmoid_vector(const OpVector* input, OpVector* output) {
  if (!input || !output) return kSigmoidNullDescriptor;
  const OpTensor from = asOnePlane(*input);
  OpTensor to = asOnePlane(*output);
  return sigmoid(&from, &to);
}

int vector_softmax(const OpVector* input, OpVector* output) {
  if (!input || !output) {
    std::puts("NULL == pstInpVecData || NULL == pstOutVecData");
    return kSoftmaxNullDescriptor;
  }
  const float* from = input->data;
  float* to = output->data;
  if (!from || !to) return kSoftmaxNullData;
  const int count = input->count;
  // In place, the input's count serves for both and the output's is not looked at.
  if (from != to && count != output->count) return kSoftmaxBadShape;
  if (count < 1) return kOpOk;

  const int inVectors = count / 4 * 4;
  // Found before the first store, which may overwrite the input. Subtracting it keeps the powers
  // from overflowing: 1000 and 1001 give about 0.37 and 1, and after the division 0.27 and 0.73.
  const float maximum = maximumOfRun(from, count);
  Float4 laneSums = 0.0f;
  for (int i = 0; i < inVectors; i += 4) {
    const Float4 power = exp_vec4(load4(from + i) - maximum);
    store(to + i, power);
    laneSums = laneSums + power;
  }
  float sum = sumOfLanes(laneSums);
  for (int i = inVectors; i < count; ++i) {
    to[i] = static_cast<float>(std::exp(double{from[i] - maximum}));
    sum += to[i];
  }

  // Scaling has to wait until the sum covers both the vectors and the left-over elements.
  const Float4 factor = reciprocal(sum);
  for (int i = 0; i < inVectors; i += 4) store(to + i, load4(to + i) * factor);
  for (int i = inVectors; i < count; ++i) to[i] /= sum;
  return kOpOk;
}

}  // namespace face_engine
