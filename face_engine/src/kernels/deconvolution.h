// Transposed convolution: every input element adds its multiple of a kernel to the output. The full
// result is stride x (input - 1) + dilation x (kernel - 1) + 1 elements in each direction; enabled
// padding is cropped off it. The int results are OpResults.
#pragma once

#include "kernels/descriptors.h"

namespace face_engine {

// The weights of each group are ordered [output][kernel row][kernel column][input].
using Deconvolution = int(const OpTensor* input, const OpWeights* weights, const OpVector* bias,
                          const PadParams* pad, const DeconvParams* params, OpTensor* output);

// By a kernel for the shape, else as a matrix product, else (dilated, or short of memory) by
// deconv_direct.
Deconvolution deconv;

// One product at a time. Unlike the other methods it adds the bias for any `bias_term` but 0.
Deconvolution deconv_direct;

// Reorders the weights of each group to [output][input][kernel row][kernel column].
int deconv_reorder_weights(const float* source, float* destination, int groups, int outputs,
                           int inputs, int kernel_h, int kernel_w);

// The reverse of im2col: sets `output` to the sum of a column matrix, which has a row of
// inputHeight x inputWidth floats for each (channel, kernel row, kernel column). The output starts
// at (left, top) of the full result. No bias is added.
void sumColumns(const float* columns, int inputHeight, int inputWidth, const DeconvParams& params,
                int top, int left, const OpTensor& output);

// The same without dilation, into planes of height x width without gaps.
void col2im(const float* columns, int channels, int height, int width, int kernel_h, int kernel_w,
            int top, int bottom, int left, int right, int stride_h, int stride_w,
            float* destination);

// Copies what remains of `full` without the pad amounts.
int deconv_crop(const OpTensor* full, const PadParams* pad, OpTensor* output);

}  // namespace face_engine
