// The direct convolution kernels, where the networks spend nearly all their time, and the matrix
// product, which is their 1 x 1 case.
#pragma once

#include "kernels/descriptors.h"

namespace face_engine {

// Convolves an input that is already padded; the caller has checked the output's size. Each output
// starts from its bias (if `biasTerm` is 1) and takes its products in the order of the weights.
using DirectKernel = void (*)(const OpTensor* input, const OpWeights* weights, const OpVector* bias,
                              int biasTerm, OpTensor* output);

// The kernel for the window, strides and dilations of `params`; null if there is none.
DirectKernel findDirectKernel(const ConvParams& params);

// C (m x n) = A (m x k) B (k x n), all without gaps. Each element is summed from +0 over ascending
// k.
void gemm_blocked(const float* a, const float* b, float* c, int m, int k, int n);

// Turns each 3 x 3 kernel into the transpose of its 8 x 8 Winograd F(6, 3) tile.
void winograd_kernel_transform(const OpWeights* weights, int inputs, int outputs,
                               OpVector* destination);

}  // namespace face_engine
