// The layers that move the values of one blob into another, at most scaling them.

#include <algorithm>

#include "net/layer_types.h"

namespace face_engine {
namespace {

struct InputParams {
  float scale;
  int meanCount;
  float means[100];

  FaceEngineResult read(ModelReader& model) {
    model.read(scale);
    return model.nextList(means, meanCount);
  }

  float mean(int channel) const {
    if (meanCount == 1) return means[0];
    return channel < meanCount ? means[channel] : 0;
  }
};

FaceEngineResult forwardInput(const NetLayer& layer) {
  const auto& params = paramsOf<InputParams>(layer);
  const NetBlob& in = layer.input();
  const int area = in.height() * in.width();
  const float scale = params.scale;
  for (int c = 0; c < in.channels(); ++c) {
    const float* source = in.data + c * area;
    float* target = layer.output().plane(c);
    const float mean = params.mean(c);
    for (int i = 0; i < area; ++i) target[i] = scale * (source[i] - mean);
  }
  return KVD_OK;
}

struct PermuteParams {
  int axisCount;
  int order[kMaxDims];  // for each output axis, the input axis that it runs along

  FaceEngineResult read(ModelReader& model) {
    constexpr int kAxes[] = {0, 1, 2, 3};
    KVD_TRY(model.nextList(order, axisCount));
    return requireValid(axisCount == kMaxDims &&
                        std::is_permutation(order, order + kMaxDims, kAxes));
  }
};

FaceEngineResult reshapePermute(void* memoryHandle, NetLayer& layer) {
  const int* order = paramsOf<PermuteParams>(layer).order;
  const int* dims = layer.input().dims;
  KVD_TRY(requireValid(layer.input().ndims == 4));
  return shapeBlob(memoryHandle, &layer.output(),
                   shapeOf(dims[order[0]], dims[order[1]], dims[order[2]], dims[order[3]]));
}

// The output is written flat.
FaceEngineResult forwardPermute(const NetLayer& layer) {
  const NetBlob& in = layer.input();
  int steps[kMaxDims];
  for (int i = 0; i < kMaxDims; ++i) {
    steps[i] = axisStep(&in, paramsOf<PermuteParams>(layer).order[i]);
  }

  const int* dims = layer.output().dims;
  float* target = layer.output().data;
  for (int n = 0; n < dims[0]; ++n) {
    for (int c = 0; c < dims[1]; ++c) {
      for (int y = 0; y < dims[2]; ++y) {
        const float* source = in.data + n * steps[0] + c * steps[1] + y * steps[2];
        for (int x = 0; x < dims[3]; ++x) *target++ = source[x * steps[3]];
      }
    }
  }
  return KVD_OK;
}

FaceEngineResult copyFlat(const NetLayer& layer) {
  copyBlobOut(&layer.input(), layer.output().data);
  return KVD_OK;
}

struct FlattenParams {
  int axis;
  int endAxis;  // inclusive; -1 is the last

  FaceEngineResult read(ModelReader& model) {
    model.read(axis, endAxis);
    return KVD_OK;
  }
};

FaceEngineResult reshapeFlatten(void* memoryHandle, NetLayer& layer) {
  const auto& params = paramsOf<FlattenParams>(layer);
  const NetBlob& in = layer.input();
  const int last = params.endAxis == -1 ? in.ndims - 1 : params.endAxis;
  KVD_TRY(requireValid(hasAxis(in, params.axis) && hasAxis(in, last) && params.axis <= last));

  NetBlob shape = withDim(in, params.axis, dimsProduct(&in, params.axis, last + 1));
  shape.ndims = params.axis + 1;
  for (int i = last + 1; i < in.ndims; ++i) shape.dims[shape.ndims++] = in.dims[i];
  return shapeBlob(memoryHandle, &layer.output(), shape);
}

struct ReshapeParams {
  static constexpr int kCopied = 0;
  static constexpr int kInferred = -1;

  int axis;  // the dimensions before it stay
  int count;
  int dims[kMaxDims];

  FaceEngineResult read(ModelReader& model) {
    model.read(axis);
    KVD_TRY(model.nextList(dims, count));
    return requireValid(axis >= 0 && axis <= kMaxDims - count &&
                        std::count(dims, dims + count, kInferred) <= 1);
  }
};

FaceEngineResult reshapeReshape(void* memoryHandle, NetLayer& layer) {
  const auto& params = paramsOf<ReshapeParams>(layer);
  const NetBlob& in = layer.input();
  NetBlob shape = {};
  shape.ndims = params.axis + params.count;

  int* inferred = nullptr;
  int undivided = blobCount(&in);
  for (int i = 0; i < shape.ndims; ++i) {
    int& size = shape.dims[i];
    size = i < params.axis ? ReshapeParams::kCopied : params.dims[i - params.axis];
    if (size == ReshapeParams::kCopied && hasAxis(in, i)) size = in.dims[i];
    if (size == ReshapeParams::kInferred) {
      inferred = &size;
    } else {
      KVD_TRY(requireValid(size > 0 && undivided % size == 0));
      undivided /= size;
    }
  }
  KVD_TRY(requireValid(inferred || undivided == 1));
  if (inferred) *inferred = undivided;
  return shapeBlob(memoryHandle, &layer.output(), shape);
}

struct ShuffleParams {
  int groups;

  FaceEngineResult read(ModelReader& model) {
    model.read(groups);
    return requireValid(groups > 0);
  }
};

FaceEngineResult reshapeShuffle(void* memoryHandle, NetLayer& layer) {
  const NetBlob& in = layer.input();
  KVD_TRY(
      requireValid(in.ndims == 4 && in.channels() % paramsOf<ShuffleParams>(layer).groups == 0));
  return shapeAsInput(memoryHandle, layer);
}

FaceEngineResult forwardShuffle(const NetLayer& layer) {
  const NetBlob& in = layer.input();
  const int groups = paramsOf<ShuffleParams>(layer).groups;
  const int perGroup = in.channels() / groups;
  for (int c = 0; c < in.channels(); ++c) {
    copyFloats(layer.output().plane(c % perGroup * groups + c / perGroup), in.plane(c),
               in.channelStep);
  }
  return KVD_OK;
}

struct UpsampleParams {
  int factor;
  int scale;

  FaceEngineResult read(ModelReader& model) {
    model.read(factor, scale);
    return requireValid(factor > 0);
  }
};

FaceEngineResult reshapeUpsample(void* memoryHandle, NetLayer& layer) {
  const NetBlob& in = layer.input();
  const int factor = paramsOf<UpsampleParams>(layer).factor;
  KVD_TRY(requireValid(in.ndims == 4));
  return shapeBlob(memoryHandle, &layer.output(),
                   shapeOf(in.dims[0], in.channels(), in.height() * factor, in.width() * factor));
}

FaceEngineResult forwardUpsample(const NetLayer& layer) {
  const auto& params = paramsOf<UpsampleParams>(layer);
  const NetBlob& in = layer.input();
  const NetBlob& out = layer.output();
  for (int c = 0; c < dimsProduct(&in, 0, 2); ++c) {
    float* target = out.plane(c);
    for (int y = 0; y < out.height(); ++y) {
      const float* row = in.plane(c) + y / params.factor * in.width();
      for (int x = 0; x < in.width(); ++x) {
        target = std::fill_n(target, params.factor, row[x] * params.scale);
      }
    }
  }
  return KVD_OK;
}

}  // namespace

const LayerType kInputLayer = {parseParams<InputParams>, createLayer<1>, shapeAsInput,
                               forwardInput};
const LayerType kPermuteLayer = {parseParams<PermuteParams>, createLayer<1>, reshapePermute,
                                 forwardPermute};
const LayerType kFlattenLayer = {parseParams<FlattenParams>, createLayer<1>, reshapeFlatten,
                                 copyFlat};
const LayerType kReshapeLayer = {parseParams<ReshapeParams>, createLayer<1>, reshapeReshape,
                                 copyFlat};
const LayerType kChannelShuffleLayer = {parseParams<ShuffleParams>, createLayer<1>, reshapeShuffle,
                                        forwardShuffle};
const LayerType kUpsampleLayer = {parseParams<UpsampleParams>, createLayer<1>, reshapeUpsample,
                                  forwardUpsample};

}  // namespace face_engine
