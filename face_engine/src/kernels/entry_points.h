// The kernel library, CnnKernels, as a layer sees it: fill one call record on the stack, call its
// entry point, get an OpResult. The entry points only forward; each operator's header says what it
// computes.
#pragma once

#include <cstdint>

#include "kernels/descriptors.h"
#include "kernels/op_result.h"

namespace face_engine {

struct ChannelAffineCall {
  OpTensor input;
  OpVector shift;
  OpVector scale;
  OpTensor output;
};
int op_channel_affine(ChannelAffineCall* call);

struct ConvolutionCall {
  ConvParams params;
  PadParams pad;
  OpTensor input;
  OpWeights weights;
  OpVector bias;
  OpTensor output;
};
int op_convolution(ConvolutionCall* call);

struct ScaleCall {
  int form;  // kFormTensor; any other value means the vectors
  float factor;
  OpTensor input;
  OpTensor output;
  OpVector input_vector;
  OpVector output_vector;
};
int op_scale(ScaleCall* call);

struct EltwiseCall {
  int operation;  // an EltwiseOperation
  TensorList inputs;
  OpVector coefficients;
  TensorList outputs;
};
int op_eltwise(EltwiseCall* call);

struct InnerProductCall {
  int bias_term;
  int form;  // the input's OperandForm
  OpTensor input;
  OpVector input_vector;
  OpWeights weights;
  OpVector bias;
  OpVector output;
};
int op_inner_product(InnerProductCall* call);

struct LrnCall {
  LrnParams params;
  OpTensor input;
  OpTensor output;
};
int op_lrn(LrnCall* call);

struct PoolingCall {
  PoolParams params;
  OpTensor input;
  OpTensor output;
  OpVector output_vector;
};
int op_pooling(PoolingCall* call);

struct SlopeActivationCall {
  int form;  // kFormTensor; any other value means the vectors
  OpVector slopes;
  OpTensor input;
  OpTensor output;
  OpVector input_vector;
  OpVector output_vector;
};
int op_slope_activation(SlopeActivationCall* call);

struct VectorSoftmaxCall {
  OpVector input;
  OpVector output;
};
int op_vector_softmax(VectorSoftmaxCall* call);

struct DeconvolutionCall {
  DeconvParams params;
  PadParams pad;
  OpTensor input;
  OpWeights weights;
  OpVector bias;
  OpTensor output;
};
int op_deconvolution(DeconvolutionCall* call);

struct ImageToTensorCall {
  int type;  // an ImageTypeCode
  int channels;
  int width;
  int height;
  const uint8_t* pixels;
  NormParams norm;
  OpTensor output;
};
int op_image_to_tensor(ImageToTensorCall* call);

struct ConcatCall {
  int axis;
  TensorList inputs;  // the first one's `layout` holds for all
  OpTensor output;
};
int op_concat(ConcatCall* call);

struct SplitCall {
  int layout;  // a TensorLayout
  int axis;
  CountList sizes;
  OpTensor input;
  TensorList outputs;
};
int op_split(SplitCall* call);

struct ScaleShiftCall {
  int add_flag;
  OpVector factor;
  OpVector add;
  OpTensor input;
  OpTensor output;
};
int op_scale_shift(ScaleShiftCall* call);

struct NormScaleCall {
  OpTensor input;
  OpTensor output;
  OpVector add;
  OpVector factor;
  OpVector shift;
  OpVector multiplier;
  int reserved;
  int add_flag;
};
int op_norm_scale(NormScaleCall* call);

struct RoiPoolCall {
  RoiParams params;
  OpTensor input;
  OpTensor output;
};
int op_roi_pool(RoiPoolCall* call);

struct SigmoidCall {
  int form;  // kFormTensor; any other value means the vectors
  OpTensor input;
  OpTensor output;
  OpVector input_vector;
  OpVector output_vector;
};
// Also writes blank lines to standard output.
int op_sigmoid(SigmoidCall* call);

struct PermuteCall {
  int order;
  OpTensor input;
  OpTensor output;
};
int op_permute(PermuteCall* call);

}  // namespace face_engine
