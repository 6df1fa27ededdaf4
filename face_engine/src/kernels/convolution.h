// Convolution: the parameter check, the split into groups, and the methods that compute one group.
// Everything here returns an OpResult.
#pragma once

#include "kernels/descriptors.h"

namespace face_engine {

// The output's size must follow from the input's and the pad amounts, enabled or not.
int conv_check(const OpTensor* input, const OpWeights* weights, const OpVector* bias,
               const ConvParams* params, const PadParams* pad, const OpTensor* output);

using Convolution = int(const OpTensor* input, const OpWeights* weights, const OpVector* bias,
                        const ConvParams* params, const PadParams* pad, OpTensor* output);

// Check, then convolve group by group with conv_dispatch or with conv_naive. The first group that
// fails ends the call.
Convolution conv_group;
Convolution conv_group_naive;

// The rest compute one group, whose parameters have passed conv_check.

// By a direct kernel if there is one for the shape; else by conv_im2col_gemm; and if there is no
// workspace and no memory for one, by conv_naive.
Convolution conv_dispatch;

// Square and oblong windows find their kernels in the same table.
inline constexpr auto& conv_direct = conv_dispatch;
inline constexpr auto& conv_asymmetric = conv_dispatch;

// As the product of the weights and the column matrix, which it builds in `params->workspace`.
// The bias is added last.
Convolution conv_im2col_gemm;

// One output at a time, in the order of the weights.
Convolution conv_naive;

// Builds the column matrix: a row for each (channel, kernel row, kernel column), holding the input
// element that this tap meets at each output position.
int im2col(const float* data, int channels, int height, int width, int step, int kernel_h,
           int kernel_w, int stride_h, int stride_w, const PadParams* pad, int dilation_h,
           int dilation_w, float* destination);
inline constexpr auto& im2col_generic = im2col;

}  // namespace face_engine
