// The layers in which each output value gathers a neighbourhood of the input, or all of it.

#include <algorithm>
#include <cmath>

#include "kernels/deconvolution.h"
#include "kernels/entry_points.h"
#include "kernels/planes.h"
#include "net/layer_types.h"
#include "net/net_model.h"

namespace face_engine {
namespace {

// A sliding window along one direction.
struct Window {
  // In cells of the input, and `pad` applies to each side.
  int kernel;
  int pad;
  int stride;

  // The stride is a divisor in the size calculations, so 0 must not get through.
  bool isPossible() const { return kernel > 0 && pad >= 0 && stride > 0; }
};

// Of both convolution and deconvolution.
struct FilterParams {
  // Input and output channels are split into this many groups, and an output sees only the inputs
  // of its own group.
  int group;
  int outputs;
  Window x;
  Window y;
  int dilation;
  bool hasBias;
  int inputs;  // the channels that the weights are for
  const float* weights;
  const float* biases;
  NetBlob* columns;  // a deconvolution's working room

  FaceEngineResult read(ModelReader& model) {
    model.read(group, outputs, x.kernel, y.kernel, x.pad, y.pad, x.stride, y.stride, dilation,
               hasBias);
    // Only the outputs can be tested against the groups here. The inputs are tested in
    // createFilter, when the blob is known.
    return requireValid(group > 0 && outputs > 0 && outputs % group == 0 && x.isPossible() &&
                        y.isPossible() && dilation > 0);
  }

  int taps() const { return x.kernel * y.kernel; }
  // The cells from the first tap to the last: a kernel of 3 with dilation 2 reaches over 5.
  int reach(const Window& window) const { return dilation * (window.kernel - 1) + 1; }
  bool accepts(const NetBlob& in) const { return in.ndims == 4 && in.channels() == inputs; }
};

// Serves convolution and deconvolution. The input must be connected first, as its channel count
// decides how many weights to take; the weights come before the biases in the model.
FaceEngineResult createFilter(void* memoryHandle, NetLayer& layer, ModelReader& model) {
  auto& params = paramsOf<FilterParams>(layer);
  KVD_TRY(connectLayer(memoryHandle, layer, model, {}));
  params.inputs = layer.input().channels();
  KVD_TRY(requireValid(params.inputs % params.group == 0));
  // Each output has a kernel for each input of its group: 64 outputs, 3 x 3 taps, 32 inputs and 2
  // groups take 64 x 9 x 32 / 2 = 9216 weights.
  params.weights = model.takeWeights(params.outputs * params.taps() * params.inputs / params.group);
  params.biases = params.hasBias ? model.takeWeights(params.outputs) : nullptr;
  params.columns = &model.net->columnScratch;
  // Calls the reshape of the layer's own type. It has to come last, because that of a
  // deconvolution already uses `inputs` and `columns`.
  return layer.reshape(memoryHandle, layer);
}

FaceEngineResult reshapeConvolution(void* memoryHandle, NetLayer& layer) {
  const auto& params = paramsOf<FilterParams>(layer);
  const NetBlob& in = layer.input();
  // The steps left after the first window. Height 224 with pad 1, kernel 3 and stride 2 leaves
  // 223, so there are 223 / 2 + 1 = 112 rows; the remainder of the division is input that no
  // window reaches.
  const int spareRows = in.height() + 2 * params.y.pad - params.reach(params.y);
  const int spareColumns = in.width() + 2 * params.x.pad - params.reach(params.x);
  // Negative room must be caught before the division, which rounds towards zero: -1 / 2 + 1 would
  // pass for one row.
  KVD_TRY(requireValid(params.accepts(in) && spareRows >= 0 && spareColumns >= 0));
  return shapeBlob(memoryHandle, &layer.output(),
                   shapeOf(1, params.outputs, spareRows / params.y.stride + 1,
                           spareColumns / params.x.stride + 1));
}

FaceEngineResult forwardConvolution(const NetLayer& layer) {
  const auto& params = paramsOf<FilterParams>(layer);
  const Window& x = params.x;
  const Window& y = params.y;
  ConvolutionCall call = {};
  call.params = {y.kernel,        x.kernel,       y.stride,     x.stride, params.dilation,
                 params.dilation, params.hasBias, params.group, nullptr};
  // The same padding on both sides of a direction, switched on when either direction has some.
  call.pad = {y.pad, y.pad, x.pad, x.pad, kPadConstant, x.pad + y.pad >= 1, 0};
  call.input = tensorOf(layer.input());
  call.weights = {params.inputs * params.outputs, params.taps(), params.weights};
  call.bias = vectorOf(params.biases, params.outputs);
  call.output = tensorOf(layer.output());
  return fromOpResult(op_convolution(&call));
}

FaceEngineResult reshapeDeconvolution(void* memoryHandle, NetLayer& layer) {
  const auto& params = paramsOf<FilterParams>(layer);
  const NetBlob& in = layer.input();
  KVD_TRY(requireValid(params.accepts(in)));
  // The inverse of the convolution's size: each further input cell moves the window on by one
  // stride, and the padding is cut from both ends. Size 10 with kernel 4, stride 2 and pad 1 gives
  // 4 + 18 - 2 = 20.
  const auto spread = [&](const Window& window, int size) {
    return params.reach(window) + window.stride * (size - 1) - 2 * window.pad;
  };
  // The working room has one value for each output channel, tap and input position. It belongs to
  // the net, so it is filled anew at each run.
  KVD_TRY(shapeBlob(memoryHandle, params.columns,
                    shapeOf(params.outputs * params.taps(), in.height() * in.width())));
  return shapeBlob(
      memoryHandle, &layer.output(),
      shapeOf(1, params.outputs, spread(params.y, in.height()), spread(params.x, in.width())));
}

// One row for each output channel and tap: what every input position sends through that tap. The
// weights lie by group, input channel, output channel and tap.
void fillColumns(const FilterParams& params, const NetBlob& in) {
  // Multiplies every input plane by each of its weights and adds the products into the rows of its
  // group. The geometry of the window plays no part yet; sumColumns applies it.
  const int area = in.height() * in.width();
  const int rowsPerGroup = params.outputs / params.group * params.taps();
  const int inputsPerGroup = params.inputs / params.group;
  // The rows are sums over the input channels of a group, so they must start at 0.
  clearFloats(params.columns->data, params.group * rowsPerGroup * area);

  // Runs on through all channels without a reset, and so uses exactly the number of weights taken
  // in createFilter.
  const float* weight = params.weights;
  for (int c = 0; c < params.inputs; ++c) {
    const float* source = in.plane(c);
    // Channels of one group go back to the same first row. With 4 inputs in 2 groups, channels 2
    // and 3 both add into the second group's rows.
    float* row = params.columns->data + c / inputsPerGroup * rowsPerGroup * area;
    for (int r = 0; r < rowsPerGroup; ++r, ++weight, row += area) {
      for (int i = 0; i < area; ++i) row[i] += *weight * source[i];
    }
  }
}

FaceEngineResult forwardDeconvolution(const NetLayer& layer) {
  const auto& params = paramsOf<FilterParams>(layer);
  const Window& x = params.x;
  const Window& y = params.y;
  const NetBlob& in = layer.input();
  const OpTensor out = tensorOf(layer.output());
  const DeconvParams window = {y.kernel,        x.kernel,        y.stride,       x.stride,
                               params.dilation, params.dilation, params.hasBias, params.group};
  // The order is fixed: sumColumns reads the rows filled here, and the biases are added to the
  // finished sums.
  fillColumns(params, in);
  sumColumns(params.columns->data, in.height(), in.width(), window, y.pad, x.pad, out);
  if (params.hasBias) {
    add_bias(out.data, out.channels, out.width, out.height, out.step, params.biases);
  }
  return KVD_OK;
}

// A global layer's windows are not checked when read, because reshapePooling replaces them with
// the size of the input.
struct PoolingParams {
  Window y;
  Window x;
  bool global;
  int method;  // a PoolMethod; any other value is the maximum

  FaceEngineResult read(ModelReader& model) {
    model.read(y.kernel, x.kernel, y.pad, x.pad, y.stride, x.stride, global, method);
    return requireValid(global || (x.isPossible() && y.isPossible()));
  }
};

// Rounded up, so that the last window may hang over the end, but not start in the padding.
int pooledSize(const Window& window, int size) {
  // Size 10 with kernel 3 and stride 2 gives 3.5 steps, rounded up to 4, so there are 5 windows
  // and the last hangs over by one cell.
  const float steps = static_cast<float>(size + 2 * window.pad - window.kernel) / window.stride;
  const int last = truncToInt(std::ceil(steps));
  // Drops a last window that would start behind the input. Size 4 with kernel 2, stride 3 and pad
  // 1 gives last = 2, whose window would start at 6 - 1 = 5, so 2 outputs remain instead of 3.
  return window.pad != 0 && window.stride * last >= size + window.pad ? last : last + 1;
}

// The padding that the last window needs behind the input.
int overhang(const Window& window, int size, int pooled) {
  // In the example of size 10, kernel 3, stride 2 and 5 outputs this is 3 + 8 - 10 = 1. It is 0
  // when the last window ends before the input does.
  return std::max(window.kernel + window.stride * (pooled - 1) - window.pad - size, 0);
}

FaceEngineResult reshapePooling(void* memoryHandle, NetLayer& layer) {
  auto& params = paramsOf<PoolingParams>(layer);
  const NetBlob& in = layer.input();
  KVD_TRY(requireValid(in.ndims == 4));
  if (params.global) {
    // Set again at each reshape so that the window follows the input. A window as large as the
    // plane makes pooledSize give 1.
    params.y = {in.height(), 0, 1};
    params.x = {in.width(), 0, 1};
  }
  const int height = pooledSize(params.y, in.height());
  const int width = pooledSize(params.x, in.width());

  // The operator slides the vertical window in both directions; it must stay within the rows.
  const int paddedWidth = params.x.pad + in.width() + overhang(params.x, in.width(), width);
  // At width 10 without padding, a horizontal kernel of 3 with stride 1 gives 8 columns. A
  // vertical kernel of 5 with stride 1 would need 5 + 7 = 12 cells for them, so the layer is
  // refused.
  KVD_TRY(requireValid(params.global ||
                       params.y.kernel + params.y.stride * (width - 1) <= paddedWidth));
  return shapeBlob(memoryHandle, &layer.output(),
                   shapeOf(in.dims[0], in.channels(), height, width));
}

FaceEngineResult forwardPooling(const NetLayer& layer) {
  const auto& params = paramsOf<PoolingParams>(layer);
  const NetBlob& in = layer.input();
  const NetBlob& out = layer.output();
  PoolingCall call = {};
  call.params.stride = params.y.stride;
  call.params.kernel = params.y.kernel;
  call.params.global = params.global;
  // Turns any unknown method into the maximum before the operator sees it.
  call.params.method = params.method == kPoolAverage ? kPoolAverage : kPoolMax;

  PadParams& pad = call.params.pad;
  // Front padding comes from the parameters, but that behind is worked out from the actual sizes,
  // so it may be more or less than the configured pad.
  pad.top = params.y.pad;
  pad.bottom = overhang(params.y, in.height(), out.height());
  pad.left = params.x.pad;
  pad.right = overhang(params.x, in.width(), out.width());
  pad.enable = pad.top + pad.bottom + pad.left + pad.right > 0;

  // A tensor describes one image, so a batch takes one call for each.
  for (int image = 0; image < in.dims[0]; ++image) {
    call.input = tensorOf(in, image);
    call.output = tensorOf(out, image);
    KVD_TRY(fromOpResult(op_pooling(&call)));
  }
  return KVD_OK;
}

// `inputs` is fixed at creation, because the weights form a matrix of outputs x inputs.
struct InnerProductParams {
  int outputs;
  bool hasBias;
  int inputs;  // the values that the weights are for
  const float* weights;
  const float* biases;

  FaceEngineResult read(ModelReader& model) {
    model.read(outputs, hasBias);
    return requireValid(outputs > 0);
  }
};

FaceEngineResult createInnerProduct(void* memoryHandle, NetLayer& layer, ModelReader& model) {
  auto& params = paramsOf<InnerProductParams>(layer);
  KVD_TRY(connectLayer(memoryHandle, layer, model, {}));
  // The output has room for a single image.
  KVD_TRY(requireValid(layer.input().dims[0] == 1));
  params.inputs = blobCount(&layer.input());
  params.weights = model.takeWeights(params.outputs * params.inputs);
  params.biases = params.hasBias ? model.takeWeights(params.outputs) : nullptr;
  return shapeBlob(memoryHandle, &layer.output(), shapeOf(1, params.outputs));
}

FaceEngineResult forwardInnerProduct(const NetLayer& layer) {
  const auto& params = paramsOf<InnerProductParams>(layer);
  const NetBlob& in = layer.input();
  // The reshape step of this layer checks nothing, so an input that has changed its size is caught
  // here, before the weights are applied to it.
  KVD_TRY(requireValid(blobCount(&in) == params.inputs));
  InnerProductCall call = {};
  call.bias_term = params.hasBias;
  // Both descriptions of the input are filled in, and the form tells which one counts.
  call.form = in.ndims == 4 ? kFormTensor : kFormVector;
  call.input = tensorOf(in);
  call.input_vector = {params.inputs, in.data};
  call.weights = {params.outputs, params.inputs, params.weights};
  call.bias = vectorOf(params.biases, params.outputs);
  call.output = {params.outputs, layer.output().data};
  return fromOpResult(op_inner_product(&call));
}

}  // namespace

// Convolution and deconvolution share their parameters and creation, and differ in reshape and
// forward.
const LayerType kConvolutionLayer = {parseParams<FilterParams>, createFilter, reshapeConvolution,
                                     forwardConvolution};
const LayerType kDeconvolutionLayer = {parseParams<FilterParams>, createFilter,
                                       reshapeDeconvolution, forwardDeconvolution};
const LayerType kPoolingLayer = {parseParams<PoolingParams>, createLayer<1>, reshapePooling,
                                 forwardPooling};
// The output's size depends on the parameters alone, so it is shaped once at creation and then
// kept.
const LayerType kInnerProductLayer = {parseParams<InnerProductParams>, createInnerProduct,
                                      keepShape, forwardInnerProduct};

}  // namespace face_engine
