// The activation functions. All but softmax may work in place.

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "kernels/activation.h"
#include "kernels/entry_points.h"
#include "net/layer_types.h"
#include "net/net_model.h"

namespace face_engine {
namespace {

// Serves the layers whose output has the input's shape. The blobs must be connected before the
// shape can be taken from the input.
FaceEngineResult createActivation(void* memoryHandle, NetLayer& layer, ModelReader& model) {
  Ports ports;
  ports.mayWorkInPlace = true;
  KVD_TRY(connectLayer(memoryHandle, layer, model, ports));
  return shapeAsInput(memoryHandle, layer);
}

// With one slope for all channels, or one for each.
FaceEngineResult applySlopes(const NetLayer& layer, const float* slopes, int slopeCount) {
  // Runs the operator once for each image of a four-dimensional blob, or once for each channel of
  // each image of a flat one. The slope count is checked again at each run, because the input may
  // have been reshaped since the slopes were taken.
  const NetBlob& in = layer.input();
  const NetBlob& out = layer.output();
  KVD_TRY(requireValid(slopeCount == 1 || slopeCount == in.channels()));
  SlopeActivationCall call = {};
  if (in.ndims == 4) {
    call.form = kFormTensor;
    call.slopes = vectorOf(slopes, slopeCount);
    for (int image = 0; image < in.dims[0]; ++image) {
      call.input = tensorOf(in, image);
      call.output = tensorOf(out, image);
      KVD_TRY(fromOpResult(op_slope_activation(&call)));
    }
    return KVD_OK;
  }

  // The channels of a flat blob are not aligned planes: each is a vector of its own.
  call.form = kFormVector;
  // The values of one channel of one image. A 2 x 3 blob has six runs of length 1, and with three
  // slopes run 4, the second channel of the second image, takes slope 4 % 3 = 1. With a shared
  // slope the remainder is always 0.
  const int length = axisStep(&in, 1);
  for (int run = 0; run < dimsProduct(&in, 0, 2); ++run) {
    call.slopes = vectorOf(slopes + run % slopeCount, 1);
    call.input_vector = {length, in.data + run * length};
    call.output_vector = {length, out.data + run * length};
    KVD_TRY(fromOpResult(op_slope_activation(&call)));
  }
  return KVD_OK;
}

struct ReluParams {
  float negativeSlope;

  FaceEngineResult read(ModelReader& model) {
    model.read(negativeSlope);
    return KVD_OK;
  }
};

// ReLU is handled as the case of one slope shared by all channels, so it needs no weights.
FaceEngineResult forwardRelu(const NetLayer& layer) {
  return applySlopes(layer, &paramsOf<ReluParams>(layer).negativeSlope, 1);
}

// Only the flag is read from the layer's parameters. The other two fields are filled by
// createPrelu, once the input and so its channel count are known.
struct PreluParams {
  bool channelShared;
  int slopeCount;
  const float* slopes;

  FaceEngineResult read(ModelReader& model) {
    model.read(channelShared);
    return KVD_OK;
  }
};

FaceEngineResult createPrelu(void* memoryHandle, NetLayer& layer, ModelReader& model) {
  auto& params = paramsOf<PreluParams>(layer);
  // This must come first: the channel count below is that of the connected input.
  KVD_TRY(createActivation(memoryHandle, layer, model));
  params.slopeCount = params.channelShared ? 1 : layer.input().channels();
  params.slopes = model.takeWeights(params.slopeCount);
  return KVD_OK;
}

FaceEngineResult forwardPrelu(const NetLayer& layer) {
  const auto& params = paramsOf<PreluParams>(layer);
  return applySlopes(layer, params.slopes, params.slopeCount);
}

FaceEngineResult parseNothing(void* /*memoryHandle*/, NetLayer& /*layer*/, ModelReader& /*model*/) {
  return KVD_OK;
}

// Each value depends on its own input alone, so one flat pass will do for any shape, and also when
// both blobs share their data.
FaceEngineResult forwardSigmoid(const NetLayer& layer) {
  const float* in = layer.input().data;
  float* out = layer.output().data;
  const int count = blobExtent(&layer.input());
  for (int i = 0; i < count; ++i) out[i] = logistic(in[i]);
  return KVD_OK;
}

// The scratch blob belongs to the net and is shared by its softmax layers, so its contents mean
// nothing once a forward call has returned.
struct SoftmaxParams {
  int axis;
  NetBlob* scratch;

  FaceEngineResult read(ModelReader& model) {
    model.read(axis);
    scratch = &model.net->softmaxScratch;
    return KVD_OK;
  }
};

// The axis is checked before it is used to index the dimensions. The scratch takes the input's
// shape with that axis cut to 1: a 1 x 21 x 100 input on axis 1 needs 100 values.
FaceEngineResult reshapeSoftmax(void* memoryHandle, NetLayer& layer) {
  const auto& params = paramsOf<SoftmaxParams>(layer);
  KVD_TRY(requireValid(hasAxis(layer.input(), params.axis)));
  KVD_TRY(shapeBlob(memoryHandle, params.scratch, withDim(layer.input(), params.axis, 1)));
  return shapeAsInput(memoryHandle, layer);
}

// Over `classes` rows of `length` values, column by column. `scratch` has room for one row.
void softmaxColumns(const float* in, float* out, int classes, int length, float* scratch) {
  // Hands each index to `visit` together with the scratch slot of its column. Going row by row
  // reads memory in order, while the slots carry a running value for every column.
  const auto forEachValue = [&](auto visit) {
    for (int k = 0; k < classes; ++k) {
      for (int j = 0; j < length; ++j) visit(k * length + j, scratch[j]);
    }
  };
  std::fill_n(scratch, length, -FLT_MAX);
  forEachValue([&](int i, float& max) { max = std::max(max, in[i]); });
  // With the maximum subtracted, the largest exponent is 0 and nothing overflows. A column of 1000
  // and 1001 becomes 0.368 and 1, and after the division 0.269 and 0.731.
  forEachValue(
      [&](int i, float max) { out[i] = static_cast<float>(std::exp(double{in[i] - max})); });
  // The maxima are no longer needed, so the same slots now gather the sums. A sum of finite inputs
  // is at least 1, from the maximum's own term, so the division is by no zero.
  std::fill_n(scratch, length, 0.0f);
  forEachValue([&](int i, float& sum) { sum += out[i]; });
  forEachValue([&](int i, float sum) { out[i] /= sum; });
}

FaceEngineResult forwardSoftmax(const NetLayer& layer) {
  const auto& params = paramsOf<SoftmaxParams>(layer);
  const NetBlob& in = layer.input();
  // A 2 x 21 x 100 input on axis 1 gives 2 blocks of 21 rows with 100 values, and the second block
  // starts at 2100.
  const int outer = dimsProduct(&in, 0, params.axis);
  const int classes = in.dims[params.axis];
  const int inner = axisStep(&in, params.axis);
  for (int block = 0; block < outer; ++block) {
    const int start = block * classes * inner;
    softmaxColumns(in.data + start, layer.output().data + start, classes, inner,
                   params.scratch->data);
  }
  return KVD_OK;
}

}  // namespace

// The entries are the steps of a layer in order: parse, create, reshape, forward.
const LayerType kReluLayer = {parseParams<ReluParams>, createActivation, shapeAsInput, forwardRelu};
const LayerType kPreluLayer = {parseParams<PreluParams>, createPrelu, shapeAsInput, forwardPrelu};
const LayerType kSigmoidLayer = {parseNothing, createActivation, shapeAsInput, forwardSigmoid};
const LayerType kSoftmaxLayer = {parseParams<SoftmaxParams>, createLayer<1>, reshapeSoftmax,
                                 forwardSoftmax};

}  // namespace face_engine
