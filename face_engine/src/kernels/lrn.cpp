#include "kernels/lrn.h"

#include <algorithm>
#include <cmath>

#include "kernels/kernel_memory.h"
#include "kernels/op_result.h"
#include "kernels/vector_math.h"

namespace face_engine {
namespace {

// Scales an element by the sum of the squares around it.
struct Damping {
  float alphaPerElement;
  float beta;

  Float4 operator()(Float4 x, Float4 sum) const {
    return x * exp_vec4(log_vec4(sum * alphaPerElement + 1.0f) * -beta);
  }
  float operator()(float x, float sum) const {
    return static_cast<float>(x * std::pow(double{sum * alphaPerElement + 1.0f}, double{-beta}));
  }
};

// The part [begin, end) of the `size` positions around `centre` that lies in [0, extent).
struct Neighbours {
  Neighbours(int centre, int size, int extent)
      : begin(std::max(centre - size / 2, 0)), end(std::min(centre - size / 2 + size, extent)) {}

  int begin;
  int end;
};

void normaliseAcrossChannels(const OpTensor& input, const OpTensor& squares, float* sums,
                             const LrnParams& p, const OpTensor& output) {
  const Damping damping{p.alpha / static_cast<float>(p.local_size), p.beta};
  const auto add = [](auto a, auto b) { return a + b; };
  for (int c = 0; c < input.channels; ++c) {
    const Neighbours channels(c, p.local_size, input.channels);
    fillRun(input.area(), sums, 0.0f);
    for (int n = channels.begin; n < channels.end; ++n) {
      mapRun(input.area(), sums, add, sums, squares.plane(n));
    }
    mapRun(input.area(), output.plane(c), damping, input.plane(c), sums);
  }
}

void normaliseWithinChannels(const OpTensor& input, const OpTensor& squares, const LrnParams& p,
                             const OpTensor& output) {
  const float side = static_cast<float>(p.local_size);
  const Damping damping{p.alpha / (side * side), p.beta};
  for (int c = 0; c < input.channels; ++c) {
    for (int i = 0; i < input.area(); ++i) {
      const Neighbours rows(i / input.width, p.local_size, input.height);
      const Neighbours columns(i % input.width, p.local_size, input.width);
      float sum = 0;
      for (int y = rows.begin; y < rows.end; ++y) {
        const float* row = squares.plane(c) + y * input.width;
        for (int x = columns.begin; x < columns.end; ++x) sum += row[x];
      }
      output.plane(c)[i] = damping(input.plane(c)[i], sum);
    }
  }
}

}  // namespace

int lrn(const OpTensor* input, const LrnParams* params, OpTensor* output) {
  if (!input || !params || !output || !input->data || !output->data) return kLrnBadArgument;
  const bool across = params->region == kLrnAcrossChannels;
  if ((!across && params->region != kLrnWithinChannel) || params->local_size < 1 ||
      !sameShape(*input, *output)) {
    return kLrnBadArgument;
  }

  Scratch block;
  OpTensor squares;  // with one more plane, for sums
  if (!block.allocateTensor(input->channels + 1, input->height, input->width, &squares)) {
    return kLrnNoMemory;
  }
  const auto square = [](auto x) { return x * x; };
  for (int c = 0; c < input->channels; ++c) {
    mapRun(input->area(), squares.plane(c), square, input->plane(c));
  }

  if (across) {
    normaliseAcrossChannels(*input, squares, squares.plane(input->channels), *params, *output);
  } else {
    normaliseWithinChannels(*input, squares, *params, *output);
  }
  return kOpOk;
}

}  // namespace face_engine
