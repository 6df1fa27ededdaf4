#include "kernels/layout.h"

#include "kernels/op_result.h"
#include "kernels/planes.h"

namespace face_engine {
namespace {

enum Dimension { kChannels, kHeight, kWidth, kNoDimension };

Dimension dimensionOf(int layout, int axis) {
  if (layout == kLayoutVector) return kWidth;
  if (layout == kLayoutMatrix && (axis == 0 || axis == 1)) return Dimension(kHeight + axis);
  if (layout == kLayoutPlanes && axis >= 0 && axis <= 2) return Dimension(axis);
  return kNoDimension;
}

// A tensor with the dimensions that its layout lacks set to 1.
OpTensor viewAs(int layout, OpTensor tensor) {
  if (layout != kLayoutPlanes) tensor.channels = 1;
  if (layout == kLayoutVector) tensor.height = 1;
  return tensor;
}

constexpr int OpTensor::*kExtent[] = {&OpTensor::channels, &OpTensor::height, &OpTensor::width};

int strideOf(const OpTensor& tensor, Dimension dimension) {
  return dimension == kChannels ? tensor.step : dimension == kHeight ? tensor.width : 1;
}

// Copies as many planes, rows and columns as `shape` has, from offset to offset.
void copyBox(const OpTensor& shape, const OpTensor& from, int fromOffset, const OpTensor& to,
             int toOffset) {
  for (int c = 0; c < shape.channels; ++c) {
    copyRows(from.plane(c) + fromOffset, from.width, shape.height, shape.width,
             to.plane(c) + toOffset, to.width);
  }
}

// Whether `part`, put at `position` along `dimension`, spans the others and ends inside `whole`.
bool fitsInto(const OpTensor& whole, Dimension dimension, int position, OpTensor part) {
  int& length = part.*kExtent[dimension];
  const int room = whole.*kExtent[dimension];
  if (!part.data || !whole.data || length < 0 || length > room - position) return false;
  length = room;
  return sameShape(part, whole);
}

}  // namespace

int concat(const TensorList* inputs, int layout, int axis, OpTensor* output) {
  const Dimension dimension = dimensionOf(layout, axis);
  if (dimension == kNoDimension || inputs->count < 1 || !inputs->tensors) return kConcatBadParams;

  const OpTensor whole = viewAs(layout, *output);
  int position = 0;
  for (int i = 0; i < inputs->count; ++i) {
    const OpTensor part = viewAs(layout, inputs->tensors[i]);
    if (!fitsInto(whole, dimension, position, part)) return kConcatBadParams;
    copyBox(part, part, 0, whole, position * strideOf(whole, dimension));
    position += part.*kExtent[dimension];
  }
  return kOpOk;
}

int split(const OpTensor* input, int layout, int axis, const CountList* sizes,
          TensorList* outputs) {
  if (sizes->count != outputs->count) return kSplitBadParams;
  if (!input || !input->data) return kSplitNull;
  const Dimension dimension = dimensionOf(layout, axis);
  if (dimension == kNoDimension || !sizes->values || !outputs->tensors) return kSplitBadParams;

  const OpTensor whole = viewAs(layout, *input);
  int position = 0;
  for (int i = 0; i < outputs->count; ++i) {
    OpTensor part = whole;
    part.data = outputs->tensors[i].data;
    part.*kExtent[dimension] = sizes->values[i];
    if (!fitsInto(whole, dimension, position, part)) return kSplitBadParams;
    if (dimension != kChannels) part.step = static_cast<int>(alignedStep(part.area()));
    copyBox(part, whole, position * strideOf(whole, dimension), part, 0);
    position += sizes->values[i];
  }
  return kOpOk;
}

int permute(const OpTensor* input, int order, OpTensor* output) {
  static constexpr Dimension kOrders[6][3] = {
      {kChannels, kHeight, kWidth}, {kChannels, kWidth, kHeight}, {kHeight, kChannels, kWidth},
      {kHeight, kWidth, kChannels}, {kWidth, kChannels, kHeight}, {kWidth, kHeight, kChannels},
  };
  if (!input || !output) return kPermuteNullDescriptor;
  if (!input->data || !output->data) return kPermuteNullData;
  if (order < 0 || order > 5) return kPermuteBadOrder;

  const auto [planes, rows, columns] = kOrders[order];
  const int columnStride = strideOf(*input, columns);
  for (int p = 0; p < input->*kExtent[planes]; ++p) {
    float* to = output->plane(p);
    for (int r = 0; r < input->*kExtent[rows]; ++r) {
      const float* from = input->data + p * strideOf(*input, planes) + r * strideOf(*input, rows);
      for (int k = 0; k < input->*kExtent[columns]; ++k) *to++ = from[k * columnStride];
    }
  }
  return kOpOk;
}

}  // namespace face_engine
