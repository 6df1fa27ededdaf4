/*
 * Computes transposed convolutions in two ways: by adding multiples of each kernel straight into
 * the full result, or by a matrix product whose column matrix is summed back into planes. Both
 * deconv and deconv_direct go through runJob, which checks the operands, settles pad and group in
 * a Job and calls the chosen method. deconv prefers a fixed-size kernel, then the product, and
 * leaves dilated shapes to deconv_direct. The scatter path builds the uncropped result and crops
 * it afterwards, while the product path drops the cropped elements as it sums. Buffers last for
 * one call and no state is kept between calls.
 */
#include "kernels/deconvolution.h"

#include <algorithm>

#include "kernels/conv_kernels.h"
#include "kernels/float4.h"
#include "kernels/op_result.h"
#include "kernels/planes.h"

namespace face_engine {
namespace {

// One call's operands, with no amounts in a disabled pad and at least one group.
struct Job {
  const OpTensor& input;
  const float* weights;
  const float* bias;  // null for none
  PadParams pad;
  DeconvParams params;
  OpTensor& output;

  int inputsPerGroup() const { return input.channels / params.group; }
  int outputsPerGroup() const { return output.channels / params.group; }
  int taps() const { return params.kernel_h * params.kernel_w; }
};

// Widens to 64 bits before multiplying, so large extents cannot wrap and match by accident. Input
// 5, stride 2, kernel 3 and dilation 2 give 2 x 4 + 2 x 2 + 1 = 13.
int64_t fullExtent(int inputExtent, int kernel, int stride, int dilation) {
  return int64_t{stride} * (inputExtent - 1) + int64_t{dilation} * (kernel - 1) + 1;
}

// The output's size is checked here, not computed, so the caller has to choose it. Input height 4,
// stride 2 and an undilated kernel of 4 give 10 full rows, which pads of 1 and 1 reduce to an
// output height of 8. The group must already be at least 1, as it is a divisor.
bool hasValidShape(const Job& job) {
  const DeconvParams& p = job.params;
  const OpTensor& in = job.input;
  const OpTensor& out = job.output;
  const int least =
      std::min({in.channels, in.height, in.width, out.channels, out.height, out.width, p.kernel_h,
                p.kernel_w, p.stride_h, p.stride_w, p.dilation_h, p.dilation_w});
  if (least < 1 || hasNegativeAmount(job.pad)) return false;
  if (in.channels % p.group != 0 || out.channels % p.group != 0) return false;

  const int64_t fullHeight = fullExtent(in.height, p.kernel_h, p.stride_h, p.dilation_h);
  const int64_t fullWidth = fullExtent(in.width, p.kernel_w, p.stride_w, p.dilation_w);
  return paddedHeight(out, job.pad) == fullHeight && paddedWidth(out, job.pad) == fullWidth;
}

// Adds what one group's `input` gives to one plane of the full result, whose rows are `width`
// apart. `kernels` has one kernel for each input channel.
using Scatter = void (*)(const OpTensor& input, const float* kernels, const DeconvParams& params,
                         float* plane, int width);

// Goes input position by input position. Position i lands at row i / width x stride_h and column i
// % width x stride_w: with input width 3, stride 2 and full width 7, i = 4 is row 1, column 1, so
// its corner is 2 x 7 + 2 = 16. `weight` restarts at each position and then runs through all
// channels' kernels in order, which relies on the [input][row][column] order from
// deconv_reorder_weights.
void scatterAnyShape(const OpTensor& input, const float* kernels, const DeconvParams& p,
                     float* plane, int width) {
  for (int i = 0; i < input.area(); ++i) {
    float* corner = plane + i / input.width * p.stride_h * width + i % input.width * p.stride_w;
    const float* weight = kernels;
    for (int c = 0; c < input.channels; ++c) {
      const float value = input.plane(c)[i];
      for (int ky = 0; ky < p.kernel_h; ++ky) {
        float* row = corner + ky * p.dilation_h * width;
        for (int kx = 0; kx < p.kernel_w; ++kx) row[kx * p.dilation_w] += value * *weight++;
      }
    }
  }
}

// to[Stride x i] += from[i] x weight.
template <int Stride>
void scatterRow(const float* from, int count, float weight, float* to) {
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    float* at = to + i * Stride;
    const Float4 sums = addProduct(load<Float4, Stride>(at), load4(from + i), weight);
    // Written lane by lane because for strides above 1 the floats between the lanes belong to
    // other input elements or taps and must keep their sums.
    for (int lane = 0; lane < 4; ++lane) at[lane * Stride] = sums[lane];
  }
  for (; i < count; ++i) to[i * Stride] += from[i] * weight;
}

// Takes one weight at a time and adds a whole input row times that weight, so the inner loop runs
// over consecutive input floats. For Kernel 3 and Stride 2, tap 5 is kernel row 1, column 2, so
// input row 1 goes to full row 1 x 2 + 1 = 3 from column 2 on. The template arguments fix the
// shape; the unnamed parameter only keeps the signature of Scatter.
template <int Kernel, int Stride>
void scatter(const OpTensor& input, const float* kernels, const DeconvParams&, float* plane,
             int width) {
  for (int c = 0; c < input.channels; ++c, kernels += Kernel * Kernel) {
    for (int y = 0; y < input.height; ++y) {
      for (int tap = 0; tap < Kernel * Kernel; ++tap) {
        scatterRow<Stride>(input.plane(c) + y * input.width, input.width, kernels[tap],
                           plane + (y * Stride + tap / Kernel) * width + tap % Kernel);
      }
    }
  }
}

constexpr Scatter deconv2x2s2 = scatter<2, 2>;
constexpr Scatter deconv3x3s1 = scatter<3, 1>;
constexpr Scatter deconv3x3s2 = scatter<3, 2>;
constexpr Scatter deconv4x4s1 = scatter<4, 1>;
constexpr Scatter deconv4x4s2 = scatter<4, 2>;
constexpr Scatter deconv4x4s4 = scatter<4, 4>;

// By kernel size and stride, each from 1 to 4.
using DeconvKernelTable = Scatter[4][4];
// Indexed by size - 1 and stride - 1. An empty entry is null, which makes deconv go on to the
// matrix product.
constexpr DeconvKernelTable kDeconvKernels = {
    {},
    {nullptr, deconv2x2s2},
    {deconv3x3s1, deconv3x3s2},
    {deconv4x4s1, deconv4x4s2, nullptr, deconv4x4s4},
};

bool isDilated(const DeconvParams& p) { return p.dilation_h != 1 || p.dilation_w != 1; }

// The indices cannot be negative because hasValidShape has already refused sizes and strides below
// 1. The && chain in `inTable` guards the upper bound before the table is read.
Scatter findKernel(const DeconvParams& p) {
  const bool inTable = p.kernel_h == p.kernel_w && p.kernel_h <= 4 && p.stride_h == p.stride_w &&
                       p.stride_h <= 4 && !isDilated(p) && p.group == 1;
  return inTable ? kDeconvKernels[p.kernel_h - 1][p.stride_h - 1] : nullptr;
}

// Handles groups for either kind of kernel. Input and output must not overlap: without cropping,
// the first output plane is overwritten before the input is read.
int deconvolveByScatter(const Job& job, Scatter kernel) {
  const DeconvParams& p = job.params;
  const int inputs = job.inputsPerGroup();
  const int outputs = job.outputsPerGroup();
  Scratch weights;
  if (!weights.allocate({job.output.channels, inputs, p.kernel_h, p.kernel_w})) {
    return kDeconvNoMemory;
  }
  deconv_reorder_weights(job.weights, weights.data(), p.group, outputs, inputs, p.kernel_h,
                         p.kernel_w);

  const bool cropped = job.pad.enable == 1;
  Scratch block;
  // Without cropping `full` stays a view of the output itself, whose size then equals the full
  // extent. With cropping it is redirected into `block`, which has to live until deconv_crop has
  // copied from it.
  OpTensor full = job.output;
  if (cropped && !block.allocateTensor(job.output.channels, paddedHeight(job.output, job.pad),
                                       paddedWidth(job.output, job.pad), &full)) {
    return kDeconvNoMemory;
  }
  // The kernels only add, so each plane starts from its bias, or from zero. With 3 outputs and 2
  // inputs per group, plane 4 is in group 1 and reads input planes 2 and 3.
  for (int m = 0; m < full.channels; ++m) {
    fillRun(full.area(), full.plane(m), job.bias ? job.bias[m] : 0.0f);
    kernel(job.input.slice(m / outputs * inputs, inputs), weights.data() + m * inputs * job.taps(),
           p, full.plane(m), full.width);
  }
  return cropped ? deconv_crop(&full, &job.pad, &job.output) : kOpOk;
}

// Needs no reordering: a group's weights, ordered [output][row][column][input], already form a
// matrix of `rows` x `inputs`. Times the inputs x area matrix this gives `columns`, for which the
// caller provides rows x area floats.
int deconvolveByProduct(const Job& job, float* columns) {
  const DeconvParams& p = job.params;
  const PadParams& pad = job.pad;
  OpTensor& output = job.output;
  const int inputs = job.inputsPerGroup();
  const int outputs = job.outputsPerGroup();
  Scratch compactInput;
  Scratch compactOutput;
  if (!compactInput.allocate({inputs, job.input.area()}) ||
      !compactOutput.allocate({outputs, output.area()})) {
    return kDeconvNoMemory;
  }

  // For 3 outputs and a 5 x 5 kernel this is 75, so the weights of group 1 start 75 x inputs
  // floats in.
  const int rows = outputs * job.taps();
  for (int g = 0; g < p.group; ++g) {
    de_pitch(&job.input, compactInput.data(), g * inputs, (g + 1) * inputs);
    gemm_blocked(job.weights + g * rows * inputs, compactInput.data(), columns, rows, inputs,
                 job.input.area());
    col2im(columns, outputs, output.height, output.width, p.kernel_h, p.kernel_w, pad.top,
           pad.bottom, pad.left, pad.right, p.stride_h, p.stride_w, compactOutput.data());
    pitch(&output, compactOutput.data(), g * outputs, (g + 1) * outputs);
  }
  if (job.bias) {
    add_bias(output.data, output.channels, output.width, output.height, output.step, job.bias);
  }
  return kOpOk;
}

// Checks the operands and hands them to `method` as a Job.
template <typename Method>
int runJob(const OpTensor* input, const OpWeights* weights, const OpVector* bias, bool biased,
           const PadParams* pad, const DeconvParams* params, OpTensor* output, Method method) {
  // `bias` is only dereferenced when a bias is wanted. The weights must hold output channels x
  // inputs per group x taps floats.
  if (!input->data || !weights->data || !output->data || (biased && !bias->data)) {
    return kDeconvNoMemory;
  }
  Job job{*input,  weights->data, biased ? bias->data : nullptr, effectivePad(*pad),
          *params, *output};
  // A group of 0 or less counts as 1. Only the Job's copy changes, and this has to come before
  // hasValidShape divides by it.
  job.params.group = std::max(params->group, 1);
  return hasValidShape(job) ? method(job) : kDeconvBadShape;
}

}  // namespace

int deconv(const OpTensor* input, const OpWeights* weights, const OpVector* bias,
           const PadParams* pad, const DeconvParams* params, OpTensor* output) {
  const auto bestMethod = [&](const Job& job) {
    if (const Scatter kernel = findKernel(job.params)) return deconvolveByScatter(job, kernel);
    Scratch columns;
    // The column matrix is allocated here rather than in deconvolveByProduct so that a failure can
    // still switch methods. Dilated shapes must not reach the product, since col2im assumes a
    // dilation of 1.
    if (isDilated(*params) || !columns.allocate({job.outputsPerGroup(), params->kernel_h,
                                                 params->kernel_w, input->area()})) {
      return deconv_direct(input, weights, bias, pad, params, output);
    }
    return deconvolveByProduct(job, columns.data());
  };
  return runJob(input, weights, bias, params->bias_term == 1, pad, params, output, bestMethod);
}

int deconv_direct(const OpTensor* input, const OpWeights* weights, const OpVector* bias,
                  const PadParams* pad, const DeconvParams* params, OpTensor* output) {
  return runJob(input, weights, bias, params->bias_term != 0, pad, params, output,
                [](const Job& job) { return deconvolveByScatter(job, scatterAnyShape); });
}

// Transposes each output's taps x inputs block. With 4 taps and 2 inputs, input 1 collects
// source[1], [3], [5] and [7]. The two buffers must not overlap.
int deconv_reorder_weights(const float* source, float* destination, int groups, int outputs,
                           int inputs, int kernel_h, int kernel_w) {
  if (!source || !destination) return kDeconvNoMemory;
  const int taps = kernel_h * kernel_w;
  for (int m = 0; m < groups * outputs; ++m, source += taps * inputs) {
    for (int c = 0; c < inputs; ++c) {
      for (int tap = 0; tap < taps; ++tap) *destination++ = source[tap * inputs + c];
    }
  }
  return kOpOk;
}

void sumColumns(const float* columns, int inputHeight, int inputWidth, const DeconvParams& params,
                int top, int left, const OpTensor& output) {
  for (int c = 0; c < output.channels; ++c) {
    float* plane = output.plane(c);
    fillRun(output.area(), plane, 0.0f);
    for (int tap = 0; tap < params.kernel_h * params.kernel_w; ++tap) {
      const int firstRow = tap / params.kernel_w * params.dilation_h - top;
      const int firstColumn = tap % params.kernel_w * params.dilation_w - left;
      // `columns` advances in the loop header, so rows skipped by `continue` below are still
      // stepped over and the next tap starts at its own data. With top = 1 and stride 2, tap 0
      // drops input row 0 (row -1) and puts input row 1 in output row 1.
      for (int y = 0; y < inputHeight; ++y, columns += inputWidth) {
        const int row = firstRow + y * params.stride_h;
        if (row < 0 || row >= output.height) continue;
        for (int x = 0; x < inputWidth; ++x) {
          const int column = firstColumn + x * params.stride_w;
          if (column >= 0 && column < output.width) {
            plane[row * output.width + column] += columns[x];
          }
        }
      }
    }
  }
}

void col2im(const float* columns, int channels, int height, int width, int kernel_h, int kernel_w,
            int top, int bottom, int left, int right, int stride_h, int stride_w,
            float* destination) {
  // Inverts the full extent for dilation 1: height 8, pads 1 and 1, kernel 4 and stride 2 give 6 /
  // 2 + 1 = 4. The result must equal the real input size, or the rows of `columns` would be read
  // at the wrong offsets.
  const int inputHeight = (height + top + bottom - kernel_h) / stride_h + 1;
  const int inputWidth = (width + left + right - kernel_w) / stride_w + 1;
  const DeconvParams undilated = {kernel_h, kernel_w, stride_h, stride_w, 1, 1, 0, 1};
  sumColumns(columns, inputHeight, inputWidth, undilated, top, left,
             planesAt(destination, channels, height, width, height * width));
}

int deconv_crop(const OpTensor* full, const PadParams* pad, OpTensor* output) {
  if (hasNegativeAmount(*pad) || output->channels != full->channels ||
      paddedHeight(*output, *pad) != full->height || paddedWidth(*output, *pad) != full->width) {
    return kDeconvBadShape;
  }
  // Goes plane by plane because the two tensors may have different steps.
  for (int c = 0; c < full->channels; ++c) {
    copy_window(full->plane(c), full->width, pad->left, pad->top, output->height, output->width,
                output->plane(c));
  }
  return kOpOk;
}

}  // namespace face_engine
