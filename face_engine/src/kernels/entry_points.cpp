/*
 * Forwards call records to the operators and returns their result codes. Some entry points first
 * choose between tensor and vector operands, or between pooling variants, from fields of the
 * record. They dereference `call` at once, so it must not be null, and they keep no state between
 * calls.
 */
#include "kernels/entry_points.h"

#include <cstdio>

#include "kernels/activation.h"
#include "kernels/arithmetic.h"
#include "kernels/convolution.h"
#include "kernels/deconvolution.h"
#include "kernels/image_conversion.h"
#include "kernels/layout.h"
#include "kernels/lrn.h"
#include "kernels/pooling.h"

namespace face_engine {

int op_channel_affine(ChannelAffineCall* call) {
  return channel_affine(&call->input, &call->shift, &call->scale, &call->output);
}

int op_convolution(ConvolutionCall* call) {
  return conv_group(&call->input, &call->weights, &call->bias, &call->params, &call->pad,
                    &call->output);
}

int op_scale(ScaleCall* call) {
  if (call->form == kFormTensor) {
    return scale_by_constant(&call->input, call->factor, &call->output);
  }
  return scale_by_constant(&call->input_vector, call->factor, &call->output_vector);
}

int op_eltwise(EltwiseCall* call) {
  return eltwise(&call->inputs, &call->coefficients, call->operation, &call->outputs);
}

int op_inner_product(InnerProductCall* call) {
  // The generic lambda lets the pointer's type pick the inner_product overload. A form that is
  // neither tensor nor vector is refused here, whereas op_scale would treat it as vectors.
  const auto run = [call](const auto* input) {
    return inner_product(input, &call->weights, &call->bias, call->bias_term, &call->output);
  };
  if (call->form == kFormTensor) return run(&call->input);
  if (call->form == kFormVector) return run(&call->input_vector);
  return kInnerProductBadParams;
}

int op_lrn(LrnCall* call) { return lrn(&call->input, &call->params, &call->output); }

// `global` has to be exactly 1 to pool whole planes, and `vector_output` matters only then, where
// any nonzero value selects the vector.
int op_pooling(PoolingCall* call) {
  const PoolParams* params = &call->params;
  if (params->global != 1) return pool(&call->input, params, &call->output);
  if (params->vector_output) return pool_global(&call->input, params, &call->output_vector);
  return pool_global(&call->input, params, &call->output);
}

int op_slope_activation(SlopeActivationCall* call) {
  if (call->form == kFormTensor) return slope_act(&call->input, &call->slopes, &call->output);
  return slope_act_vector(&call->input_vector, &call->slopes, &call->output_vector);
}

int op_vector_softmax(VectorSoftmaxCall* call) {
  return vector_softmax(&call->input, &call->output);
}

// The weights must be in the [output][row][column][input] order of deconvolution.h, not in the
// order OpWeights gives for convolution.
int op_deconvolution(DeconvolutionCall* call) {
  return deconv(&call->input, &call->weights, &call->bias, &call->pad, &call->params,
                &call->output);
}

int op_image_to_tensor(ImageToTensorCall* call) {
  return image_to_tensor(call->channels, call->width, call->height, call->pixels, call->type,
                         &call->norm, &call->output);
}

int op_concat(ConcatCall* call) {
  // Has to come first, because the layout is read from the first tensor on the next line.
  if (call->inputs.count < 1 || !call->inputs.tensors) return kConcatBadParams;
  return concat(&call->inputs, call->inputs.tensors[0].layout, call->axis, &call->output);
}

// Unlike op_concat, this takes the layout from the call record and not from the input tensor.
int op_split(SplitCall* call) {
  return split(&call->input, call->layout, call->axis, &call->sizes, &call->outputs);
}

int op_scale_shift(ScaleShiftCall* call) {
  return scale_shift(&call->input, call->add_flag, &call->add, &call->factor, &call->output);
}

int op_norm_scale(NormScaleCall* call) {
  return norm_scale(&call->input, call->add_flag, &call->add, &call->factor, &call->shift,
                    &call->multiplier, &call->output);
}

int op_roi_pool(RoiPoolCall* call) { return roi_pool(&call->input, &call->params, &call->output); }

int op_sigmoid(SigmoidCall* call) {
  const int result = call->form == kFormTensor
                         ? sigmoid(&call->input, &call->output)
                         : sigmoid_vector(&call->input_vector, &call->output_vector);
  // Writes two line ends, one from the string and one that puts appends. The result is computed
  // beforehand, so it does not depend on the write.
  std::puts("\n");
  return result;
}

int op_permute(PermuteCall* call) { return permute(&call->input, call->order, &call->output); }

}  // namespace face_engine
