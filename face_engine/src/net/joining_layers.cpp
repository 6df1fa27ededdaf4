// The layers that join several blobs into one, or part one into several.

#include <algorithm>

#include "kernels/descriptors.h"
#include "net/layer_types.h"

namespace face_engine {
namespace {

// The inputs' shapes laid end to end along `axis`; they must agree in every other dimension.
FaceEngineResult joinShapes(const NetLayer& layer, int axis, NetBlob& joined) {
  KVD_TRY(requireValid(hasAxis(layer.input(), axis)));
  joined = withDim(layer.input(), axis, 0);
  for (int i = 0; i < layer.inputCount; ++i) {
    const NetBlob part = withDim(layer.input(i), axis, joined.dims[axis]);
    KVD_TRY(requireValid(haveSameShape(&part, &joined)));
    joined.dims[axis] += layer.input(i).dims[axis];
  }
  return KVD_OK;
}

struct ConcatParams {
  int axis;

  FaceEngineResult read(ModelReader& model) {
    model.read(axis);
    return KVD_OK;
  }
};

FaceEngineResult reshapeConcat(void* memoryHandle, NetLayer& layer) {
  NetBlob joined;
  KVD_TRY(joinShapes(layer, paramsOf<ConcatParams>(layer).axis, joined));
  return shapeBlob(memoryHandle, &layer.output(), joined);
}

FaceEngineResult forwardConcat(const NetLayer& layer) {
  const int axis = paramsOf<ConcatParams>(layer).axis;
  const int outer = dimsProduct(&layer.output(), 0, axis);
  const int inner = dimsProduct(&layer.output(), axis + 1);
  float* target = layer.output().data;
  for (int block = 0; block < outer; ++block) {
    for (int i = 0; i < layer.inputCount; ++i) {
      const int length = layer.input(i).dims[axis] * inner;
      copyFloats(target, layer.input(i).data + block * length, length);
      target += length;
    }
  }
  return KVD_OK;
}

// The positions at which each output but the first begins.
struct CutPoints {
  int points[10];
  int count;

  FaceEngineResult read(ModelReader& model) {
    KVD_TRY(model.nextList(points, count));
    return requireValid(count >= 1 && points[0] >= 0 && std::is_sorted(points, points + count));
  }

  int startOf(int part) const { return part == 0 ? 0 : points[part - 1]; }

  int partAt(int position) const {
    return static_cast<int>(std::upper_bound(points, points + count, position) - points);
  }
};

FaceEngineResult shapeParts(void* memoryHandle, NetLayer& layer, const NetBlob& whole, int axis,
                            const CutPoints& cuts) {
  KVD_TRY(requireValid(hasAxis(whole, axis)));
  for (int i = 0; i <= cuts.count; ++i) {
    const int end = i < cuts.count ? cuts.points[i] : whole.dims[axis];
    KVD_TRY(shapeBlob(memoryHandle, &layer.output(i), withDim(whole, axis, end - cuts.startOf(i))));
  }
  return KVD_OK;
}

template <typename Params, int kMaxInputs>
FaceEngineResult createParts(void* memoryHandle, NetLayer& layer, ModelReader& model) {
  KVD_TRY(connectLayer(memoryHandle, layer, model,
                       {1, kMaxInputs, paramsOf<Params>(layer).cuts.count + 1}));
  return layer.reshape(memoryHandle, layer);
}

struct SplitParams {
  int axis;
  CutPoints cuts;

  FaceEngineResult read(ModelReader& model) {
    model.read(axis);
    return cuts.read(model);
  }
};

FaceEngineResult reshapeSplit(void* memoryHandle, NetLayer& layer) {
  const auto& params = paramsOf<SplitParams>(layer);
  return shapeParts(memoryHandle, layer, layer.input(), params.axis, params.cuts);
}

FaceEngineResult forwardSplit(const NetLayer& layer) {
  const int axis = paramsOf<SplitParams>(layer).axis;
  const int outer = dimsProduct(&layer.input(), 0, axis);
  const int inner = axisStep(&layer.input(), axis);
  const float* source = layer.input().data;
  for (int block = 0; block < outer; ++block) {
    for (int i = 0; i < layer.outputCount; ++i) {
      const int length = layer.output(i).dims[axis] * inner;
      copyFloats(layer.output(i).data + block * length, source, length);
      source += length;
    }
  }
  return KVD_OK;
}

// Joins the inputs' channels, shuffles them between the groups and parts them again.
struct SliceParams {
  int groups;
  CutPoints cuts;
  int total;  // channels

  FaceEngineResult read(ModelReader& model) {
    model.read(groups);
    KVD_TRY(requireValid(groups > 0));
    return cuts.read(model);
  }
};

FaceEngineResult reshapeSlice(void* memoryHandle, NetLayer& layer) {
  auto& params = paramsOf<SliceParams>(layer);
  NetBlob joined;
  KVD_TRY(joinShapes(layer, 1, joined));
  params.total = joined.channels();
  KVD_TRY(requireValid(joined.ndims == 4 && params.total % params.groups == 0));
  return shapeParts(memoryHandle, layer, joined, 1, params.cuts);
}

FaceEngineResult forwardSlice(const NetLayer& layer) {
  const auto& params = paramsOf<SliceParams>(layer);
  const int perGroup = params.total / params.groups;
  int joinedChannel = 0;
  for (int i = 0; i < layer.inputCount; ++i) {
    const NetBlob& in = layer.input(i);
    for (int c = 0; c < in.channels(); ++c, ++joinedChannel) {
      const int position = joinedChannel % perGroup * params.groups + joinedChannel / perGroup;
      const int part = params.cuts.partAt(position);
      copyFloats(layer.output(part).plane(position - params.cuts.startOf(part)), in.plane(c),
                 in.channelStep);
    }
  }
  return KVD_OK;
}

struct EltwiseParams {
  int operation;  // an EltwiseOperation; any other value is the maximum
  int coefficientCount;
  float coefficients[10];

  FaceEngineResult read(ModelReader& model) {
    model.read(operation);
    return model.nextList(coefficients, coefficientCount);
  }

  float coefficient(int input) const {
    if (operation != kEltwiseSum || coefficientCount == 0) return 1;
    return input < coefficientCount ? coefficients[input] : 0;
  }
};

FaceEngineResult reshapeEltwise(void* memoryHandle, NetLayer& layer) {
  for (int i = 1; i < layer.inputCount; ++i) {
    KVD_TRY(requireValid(haveSameShape(&layer.input(i), &layer.input())));
  }
  return shapeAsInput(memoryHandle, layer);
}

FaceEngineResult forwardEltwise(const NetLayer& layer) {
  const auto& params = paramsOf<EltwiseParams>(layer);
  const int count = blobExtent(&layer.output());
  float* out = layer.output().data;
  for (int i = 0; i < layer.inputCount; ++i) {
    const float* in = layer.input(i).data;
    const float coefficient = params.coefficient(i);
    if (i == 0) {
      for (int j = 0; j < count; ++j) out[j] = coefficient * in[j];
    } else if (params.operation == kEltwiseProduct) {
      for (int j = 0; j < count; ++j) out[j] *= in[j];
    } else if (params.operation == kEltwiseSum) {
      for (int j = 0; j < count; ++j) out[j] += in[j] * coefficient;
    } else {
      for (int j = 0; j < count; ++j) out[j] = std::max(out[j], in[j]);
    }
  }
  return KVD_OK;
}

}  // namespace

const LayerType kConcatLayer = {parseParams<ConcatParams>, createLayer<1, kAnyCount>, reshapeConcat,
                                forwardConcat};
const LayerType kSplitLayer = {parseParams<SplitParams>, createParts<SplitParams, 1>, reshapeSplit,
                               forwardSplit};
const LayerType kSliceLayer = {parseParams<SliceParams>, createParts<SliceParams, kAnyCount>,
                               reshapeSlice, forwardSlice};
const LayerType kEltwiseLayer = {parseParams<EltwiseParams>, createLayer<1, kAnyCount>,
                                 reshapeEltwise, forwardEltwise};

}  // namespace face_engine
