#include "kernels/convolution.h"

#include <algorithm>

#include "kernels/conv_kernels.h"
#include "kernels/op_result.h"
#include "kernels/planes.h"

namespace face_engine {
namespace {

// How many places a window finds along one direction; 0 if it does not fit.
int64_t outputExtent(int64_t inputExtent, int kernel, int stride, int dilation) {
  const int64_t slack = inputExtent - int64_t{dilation} * (kernel - 1) - 1;
  if (slack < 0) return 0;
  return stride == 1 ? slack + 1 : slack / stride + 1;
}

bool outputFits(const OpTensor& input, const PadParams& pad, const ConvParams& p,
                const OpTensor& output) {
  return output.height ==
             outputExtent(paddedHeight(input, pad), p.kernel_h, p.stride_h, p.dilation_h) &&
         output.width ==
             outputExtent(paddedWidth(input, pad), p.kernel_w, p.stride_w, p.dilation_w);
}

bool isValidDirection(int inputExtent, int outputExtent, int kernel, int stride, int dilation) {
  return inputExtent > 0 && outputExtent > 0 && kernel > 0 && stride > 0 && dilation > 0 &&
         (dilation == 1 || kernel % 2 == 1);
}

bool splitsIntoGroups(int channels, int groups) {
  return groups > 0 && channels >= groups && channels % groups == 0;
}

// What the direct and the naive method start with.
int padInput(const OpTensor& input, const PadParams& pad, const ConvParams& params,
             const OpTensor& output, PaddedTensor* padded) {
  if (const int error = padded->assign(input, pad, kConvNoMemory)) return error;
  return outputFits(padded->tensor(), PadParams{}, params, output) ? kOpOk : kConvBadShape;
}

int convolveGroups(Convolution& method, const OpTensor* input, const OpWeights* weights,
                   const OpVector* bias, const ConvParams* params, const PadParams* pad,
                   OpTensor* output) {
  if (const int error = conv_check(input, weights, bias, params, pad, output)) return error;

  const int inputs = input->channels / params->group;
  const int outputs = output->channels / params->group;
  for (int g = 0; g < params->group; ++g) {
    const OpTensor groupInput = input->slice(g * inputs, inputs);
    const OpWeights groupWeights{inputs * outputs, weights->size,
                                 weights->data + g * inputs * outputs * weights->size};
    const OpVector groupBias{outputs, params->bias_term == 1 ? bias->data + g * outputs : nullptr};
    OpTensor groupOutput = output->slice(g * outputs, outputs);
    if (const int error =
            method(&groupInput, &groupWeights, &groupBias, params, pad, &groupOutput)) {
      return error;
    }
  }
  return kOpOk;
}

int convolveWithoutKernel(const OpTensor* input, const OpWeights* weights, const OpVector* bias,
                          const ConvParams* params, const PadParams* pad, OpTensor* output) {
  ConvParams withWorkspace = *params;
  Scratch columns;
  if (!params->workspace) {
    if (!columns.allocate({input->channels, params->kernel_h, params->kernel_w, output->area()})) {
      return conv_naive(input, weights, bias, params, pad, output);
    }
    withWorkspace.workspace = columns.data();
  }
  return conv_im2col_gemm(input, weights, bias, &withWorkspace, pad, output);
}

// `sum` plus the products of one output's kernels with the windows at `offset` of every plane.
float addWindowProducts(float sum, const OpTensor& input, int offset, const float* weights,
                        const ConvParams& p) {
  for (int c = 0; c < input.channels; ++c) {
    for (int ky = 0; ky < p.kernel_h; ++ky) {
      const float* row = input.plane(c) + offset + ky * p.dilation_h * input.width;
      for (int kx = 0; kx < p.kernel_w; ++kx) sum += *weights++ * row[kx * p.dilation_w];
    }
  }
  return sum;
}

}  // namespace

int conv_check(const OpTensor* input, const OpWeights* weights, const OpVector* bias,
               const ConvParams* params, const PadParams* pad, const OpTensor* output) {
  if (!input || !weights || !params || !pad || !output) return kConvNull;
  if (!input->data || !weights->data || !output->data) return kConvNull;
  const ConvParams& p = *params;
  if (p.bias_term == 1 && !(bias && bias->data)) return kConvNull;

  const bool valid =
      isValidDirection(input->height, output->height, p.kernel_h, p.stride_h, p.dilation_h) &&
      isValidDirection(input->width, output->width, p.kernel_w, p.stride_w, p.dilation_w) &&
      !hasNegativeAmount(*pad) && splitsIntoGroups(input->channels, p.group) &&
      splitsIntoGroups(output->channels, p.group) && outputFits(*input, *pad, p, *output);
  return valid ? kOpOk : kConvBadShape;
}

int conv_group(const OpTensor* input, const OpWeights* weights, const OpVector* bias,
               const ConvParams* params, const PadParams* pad, OpTensor* output) {
  return convolveGroups(conv_dispatch, input, weights, bias, params, pad, output);
}

int conv_group_naive(const OpTensor* input, const OpWeights* weights, const OpVector* bias,
                     const ConvParams* params, const PadParams* pad, OpTensor* output) {
  return convolveGroups(conv_naive, input, weights, bias, params, pad, output);
}

int conv_dispatch(const OpTensor* input, const OpWeights* weights, const OpVector* bias,
                  const ConvParams* params, const PadParams* pad, OpTensor* output) {
  const DirectKernel kernel = findDirectKernel(*params);
  if (!kernel) return convolveWithoutKernel(input, weights, bias, params, pad, output);

  PaddedTensor padded;
  if (const int error = padInput(*input, *pad, *params, *output, &padded)) return error;
  kernel(&padded.tensor(), weights, bias, params->bias_term, output);
  return kOpOk;
}

int conv_im2col_gemm(const OpTensor* input, const OpWeights* weights, const OpVector* bias,
                     const ConvParams* params, const PadParams* pad, OpTensor* output) {
  if (!input || !weights || !bias || !params || !pad || !output) return kConvNull;
  const ConvParams& p = *params;
  if (!outputFits(*input, effectivePad(*pad), p, *output)) return kConvBadShape;
  if (const int error = im2col(input->data, input->channels, input->height, input->width,
                               input->step, p.kernel_h, p.kernel_w, p.stride_h, p.stride_w, pad,
                               p.dilation_h, p.dilation_w, p.workspace)) {
    return error;
  }

  const int area = output->area();
  gemm_blocked(weights->data, p.workspace, output->data, output->channels,
               input->channels * p.kernel_h * p.kernel_w, area);
  // The product has no gaps: spread it into planes, the last one first.
  for (int m = output->channels - 1; m > 0 && area < output->step; --m) {
    const float* row = output->data + m * area;
    std::copy_backward(row, row + area, output->plane(m) + area);
  }
  if (p.bias_term == 1) {
    add_bias(output->data, output->channels, output->width, output->height, output->step,
             bias->data);
  }
  return kOpOk;
}

int conv_naive(const OpTensor* input, const OpWeights* weights, const OpVector* bias,
               const ConvParams* params, const PadParams* pad, OpTensor* output) {
  const ConvParams& p = *params;
  PaddedTensor padded;
  if (const int error = padInput(*input, *pad, p, *output, &padded)) return error;

  const OpTensor& source = padded.tensor();
  for (int m = 0; m < output->channels; ++m) {
    const float* kernels = weights->data + m * source.channels * p.kernel_h * p.kernel_w;
    const float start = p.bias_term == 1 ? bias->data[m] : 0.0f;
    float* to = output->plane(m);
    for (int y = 0; y < output->height; ++y) {
      for (int x = 0; x < output->width; ++x) {
        const int offset = y * p.stride_h * source.width + x * p.stride_w;
        *to++ = addWindowProducts(start, source, offset, kernels, p);
      }
    }
  }
  return kOpOk;
}

int im2col(const float* data, int channels, int height, int width, int step, int kernel_h,
           int kernel_w, int stride_h, int stride_w, const PadParams* pad, int dilation_h,
           int dilation_w, float* destination) {
  if (!data || !destination) return kIm2colNull;
  PaddedTensor padded;
  const OpTensor input = planesAt(data, channels, height, width, step);
  if (const int error = padded.assign(input, *pad, kIm2colNoMemory)) return error;

  const OpTensor& source = padded.tensor();
  const int rows = static_cast<int>(outputExtent(source.height, kernel_h, stride_h, dilation_h));
  const int columns = static_cast<int>(outputExtent(source.width, kernel_w, stride_w, dilation_w));
  for (int c = 0; c < channels; ++c) {
    for (int tap = 0; tap < kernel_h * kernel_w; ++tap) {
      const int top = tap / kernel_w * dilation_h;
      const int left = tap % kernel_w * dilation_w;
      for (int y = 0; y < rows; ++y) {
        const float* row = source.plane(c) + (top + y * stride_h) * source.width + left;
        for (int x = 0; x < columns; ++x) *destination++ = row[x * stride_w];
      }
    }
  }
  return kOpOk;
}

}  // namespace face_engine
