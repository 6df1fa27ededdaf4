// The non-linear functions. All work in place if the output's data is the input's, and return an
// OpResult.
#pragma once

#include <cmath>

#include "kernels/descriptors.h"

namespace face_engine {

// Multiplies what is negative by a slope: one for all, or one for each channel or element.
int slope_act(const OpTensor* input, const OpVector* slopes, OpTensor* output);
int slope_act_vector(const OpVector* input, const OpVector* slopes, OpVector* output);

inline float logistic(float x) { return static_cast<float>(1 / (std::exp(-double{x}) + 1)); }

// The logistic function, approximated on whole vectors. The two tensors must have the same step.
int sigmoid(const OpTensor* input, OpTensor* output);
int sigmoid_vector(const OpVector* input, OpVector* output);

// A null descriptor is also reported on standard output.
int vector_softmax(const OpVector* input, OpVector* output);

}  // namespace face_engine
