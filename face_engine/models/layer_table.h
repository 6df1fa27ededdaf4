// The vocabulary of the layer tables (network*.layers), and their compile-time translation into
// the model headers that the runtime parses. tools/face_training reads the same tables as text, so
// an entry stays on one line and every number stands in a Name{...} group.
#pragma once

#include <initializer_list>

#include "net/layer_types.h"

namespace face_engine::layer_table {

// A list that can be built at compile time, where outgrowing it is an error.
template <int kCapacity>
struct Floats {
  constexpr Floats() = default;
  constexpr Floats(std::initializer_list<double> numbers) {
    for (double number : numbers) add(number);
  }

  constexpr Floats& add(double number) {
    values[count++] = static_cast<float>(number);
    return *this;
  }

  template <int kOtherCapacity>
  constexpr Floats& addAll(const Floats<kOtherCapacity>& list, int offset = 0) {
    for (int i = 0; i < list.count; ++i) add(list.values[i] + static_cast<float>(offset));
    return *this;
  }

  template <int kOtherCapacity>
  constexpr Floats& addCounted(const Floats<kOtherCapacity>& list, int offset = 0) {
    return add(list.count).addAll(list, offset);
  }

  float values[kCapacity] = {};
  int count = 0;
};

// Every parameter has a type of its own, which labels it in the table and fixes its position.
template <typename Tag>
struct Number {
  double value;
};
template <typename Tag>
struct List : Floats<4> {
  using Floats::Floats;
};

using Axis = Number<struct AxisTag>;
using Classes = Number<struct ClassesTag>;
using Factor = Number<struct FactorTag>;
using Groups = Number<struct GroupsTag>;
using Image = Number<struct ImageTag>;
using KeepTopK = Number<struct KeepTopKTag>;
using Kernel = Number<struct KernelTag>;
using Nms = Number<struct NmsTag>;
using Objectness = Number<struct ObjectnessTag>;
using Outputs = Number<struct OutputsTag>;
using Pad = Number<struct PadTag>;
using Scale = Number<struct ScaleTag>;
using Score = Number<struct ScoreTag>;
using Stride = Number<struct StrideTag>;
using TopK = Number<struct TopKTag>;

using Dims = List<struct DimsTag>;
using From = List<struct FromTag>;
using MaxSizes = List<struct MaxSizesTag>;
using Means = List<struct MeansTag>;
using MinSizes = List<struct MinSizesTag>;
using Order = List<struct OrderTag>;
using Ratios = List<struct RatiosTag>;
using To = List<struct ToTag>;

// A layer's type code, followed by its parameters in header order.
using Operation = Floats<16>;

struct Layer {
  From inputs;
  To outputs;
  Operation operation;
};

constexpr Operation operation(LayerCode type, const Operation& parameters = {}) {
  return Operation().add(type).addAll(parameters);
}

constexpr Operation input(Scale scale, Means means) {
  return operation(kInput, {scale.value}).addCounted(means);
}

constexpr Operation convolution(Outputs outputs, Kernel kernel, Stride stride, Pad pad,
                                Groups groups = {1}) {
  constexpr int kDilation = 1;
  constexpr int kWithBias = 1;
  return operation(kConvolution,
                   {groups.value, outputs.value, kernel.value, kernel.value, pad.value, pad.value,
                    stride.value, stride.value, kDilation, kWithBias});
}

constexpr Operation relu() {
  constexpr int kNegativeSlope = 0;
  return operation(kRelu, {kNegativeSlope});
}

constexpr Operation pooling(Kernel kernel, Stride stride, double method) {
  constexpr int kPad = 0;
  constexpr int kGlobal = 0;
  return operation(kPooling, {kernel.value, kernel.value, kPad, kPad, stride.value, stride.value,
                              kGlobal, method});
}
constexpr Operation maxPooling(Kernel kernel, Stride stride) {
  return pooling(kernel, stride, kPoolMax);
}
constexpr Operation averagePooling(Kernel kernel, Stride stride) {
  return pooling(kernel, stride, kPoolAverage);
}

constexpr Operation sum() {
  constexpr int kCoefficientCount = 0;
  return operation(kEltwise, {kEltwiseSum, kCoefficientCount});
}

constexpr Operation upsample(Factor factor) {
  constexpr int kScale = 1;
  return operation(kUpsample, {factor.value, kScale});
}

constexpr Operation permute(Order order) { return operation(kPermute).addCounted(order); }

constexpr Operation flatten(Axis axis) {
  constexpr int kToLastAxis = -1;
  return operation(kFlatten, {axis.value, kToLastAxis});
}

constexpr Operation reshape(Axis axis, Dims dims) {
  return operation(kReshape, {axis.value}).addCounted(dims);
}

constexpr Operation concat(Axis axis) { return operation(kConcat, {axis.value}); }
constexpr Operation softmax(Axis axis) { return operation(kSoftmax, {axis.value}); }

constexpr Operation priors(LayerCode type, MinSizes minSizes, MaxSizes maxSizes, Ratios ratios,
                           Image image) {
  constexpr int kFlip = 1;
  Operation result = operation(type).addCounted(minSizes).addCounted(maxSizes);
  return result.add(kFlip).addCounted(ratios).add(image.value).add(image.value);
}
constexpr Operation priorBox(MinSizes minSizes, MaxSizes maxSizes, Ratios ratios, Image image) {
  return priors(kPriorBox, minSizes, maxSizes, ratios, image);
}
constexpr Operation interiorPriorBox(MinSizes minSizes, Image image) {
  return priors(kInteriorPriorBox, minSizes, MaxSizes{}, Ratios{}, image);
}

constexpr Operation detectionOutput(Classes classes, Nms nms, TopK topK, KeepTopK keepTopK,
                                    Objectness objectness, Score score) {
  constexpr int kSharedLocation = 1;
  return operation(kDetectionOutput, {classes.value, kSharedLocation, nms.value, topK.value,
                                      keepTopK.value, objectness.value, score.value});
}

// Encodes a table whose last layer writes the blob with the highest number.
template <int kCapacity, int kLayerCount>
constexpr Floats<kCapacity> encode(const Layer (&table)[kLayerCount]) {
  Floats<kCapacity> header;
  header.add(kLayerCount).add(table[kLayerCount - 1].outputs.values[0] + 1);
  for (const Layer& layer : table) {
    header.addAll(layer.operation);
    header.addCounted(layer.inputs, kFirstInputReference);
    header.addCounted(layer.outputs, kFirstOutputReference);
  }
  return header;
}

// The model header of a table. A first pass measures it, so that no spare room is stored.
template <const auto& kTable>
constexpr auto modelHeader() {
  return encode<encode<4096>(kTable).count>(kTable);
}

}  // namespace face_engine::layer_table
