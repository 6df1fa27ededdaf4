#include "kernels/planes.h"

#include <algorithm>
#include <cstdio>

#include "kernels/float4.h"
#include "kernels/op_result.h"

namespace face_engine {
namespace {

bool isValid(const PadParams& pad) {
  return (pad.mode == kPadConstant || pad.mode == kPadReplicate) && !hasNegativeAmount(pad);
}

// The networks' rows are a few vectors long: too short to be worth a call of memcpy.
void copyShortRun(const float* from, int count, float* to) {
  if (count < 4) {
    std::copy_n(from, count, to);
    return;
  }
  for (int i = 0; i < count - 4; i += 4) store(to + i, load4(from + i));
  store(to + count - 4, load4(from + count - 4));
}

// Repeats the outermost elements of the height x width interior of `plane` out to its edges.
void replicateEdges(float* plane, int height, int width, const PadParams& pad) {
  const int stride = pad.left + width + pad.right;
  float* first = plane + pad.top * stride;
  float* last = first + (height - 1) * stride;
  for (float* row = first; row <= last; row += stride) {
    std::fill_n(row, pad.left, row[pad.left]);
    std::fill_n(row + pad.left + width, pad.right, row[pad.left + width - 1]);
  }
  copyRows(first, 0, pad.top, stride, plane, stride);
  copyRows(last, 0, pad.bottom, stride, last + stride, stride);
}

}  // namespace

int pad_planes(const float* source, int channels, int height, int width, int sourceStep,
               const PadParams* pad, int destinationStep, float* destination) {
  if (!source || !destination || !pad) return kPadNull;
  if (!isValid(*pad) || height < 1 || width < 1) return kPadBadParams;

  const int stride = pad->left + width + pad->right;
  const int area = (pad->top + height + pad->bottom) * stride;
  for (int c = 0; c < channels; ++c) {
    float* plane = destination + c * destinationStep;
    // One long fill is quicker than two tiny ones for each row.
    if (pad->mode == kPadConstant) fillRun(area, plane, pad->fill_value);
    copyRows(source + c * sourceStep, width, height, width, plane + pad->top * stride + pad->left,
             stride);
    if (pad->mode == kPadReplicate) replicateEdges(plane, height, width, *pad);
  }
  return kOpOk;
}

int PaddedTensor::assign(const OpTensor& source, const PadParams& pad, int noMemory) {
  if (pad.enable != 1) {
    tensor_ = source;
    return kOpOk;
  }
  if (!isValid(pad)) return kPadBadParams;
  if (!block_.data() && !block_.allocateTensor(source.channels, paddedHeight(source, pad),
                                               paddedWidth(source, pad), &tensor_)) {
    return noMemory;
  }
  return pad_planes(source.data, source.channels, source.height, source.width, source.step, &pad,
                    tensor_.step, tensor_.data);
}

void copyRows(const float* from, int fromStride, int rows, int columns, float* to, int toStride) {
  for (int y = 0; y < rows; ++y) copyShortRun(from + y * fromStride, columns, to + y * toStride);
}

int copy_window(const float* plane, int rowStride, int x, int y, int rows, int columns,
                float* destination) {
  copyRows(plane + y * rowStride + x, rowStride, rows, columns, destination, columns);
  return kOpOk;
}

void de_pitch(const OpTensor* tensor, float* destination, int first, int end) {
  if (end < first) {
    std::puts("de_pitch() parameters error!");
    return;
  }
  const int area = tensor->area();
  copyRows(tensor->plane(first), tensor->step, end - first, area, destination, area);
}

void pitch(OpTensor* tensor, const float* source, int first, int end) {
  if (end < first) {
    std::puts("pitch() parameters error!");
    return;
  }
  const int area = tensor->area();
  copyRows(source, area, end - first, area, tensor->plane(first), tensor->step);
}

void add_bias(float* data, int channels, int width, int height, int step, const float* bias) {
  for (int c = 0; c < channels; ++c) {
    float* plane = data + c * step;
    const auto add = [value = bias[c]](auto x) { return x + value; };
    mapRun(height * width, plane, add, plane);
  }
}

}  // namespace face_engine
