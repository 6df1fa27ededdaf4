// The records that the operators take. A descriptor points at its caller's floats and owns nothing.
#pragma once

#include <cstddef>

namespace face_engine {

// Planes of height x width floats, rows without gaps. `data` is 16-byte aligned and `step`, the
// distance between planes in floats, is a multiple of 4 and at least height x width.
struct OpTensor {
  int layout;  // a TensorLayout; only op_concat reads it
  int reserved;
  int channels;
  int height;
  int width;
  int step;
  float* data;

  int area() const { return height * width; }
  float* plane(int channel) const { return data + static_cast<ptrdiff_t>(channel) * step; }

  // `count` consecutive planes of this tensor.
  OpTensor slice(int first, int count) const {
    return {layout, reserved, count, height, width, step, plane(first)};
  }
};

enum TensorLayout {
  kLayoutVector = 1,  // `width` floats
  kLayoutMatrix = 2,  // `height` rows of `width` floats
  kLayoutPlanes = 3,
};

// Describes bare floats. Constant ones may only serve as an input.
inline OpTensor planesAt(const float* data, int channels, int height, int width, int step) {
  return {kLayoutPlanes, 0, channels, height, width, step, const_cast<float*>(data)};
}

inline bool sameShape(const OpTensor& a, const OpTensor& b) {
  return a.channels == b.channels && a.height == b.height && a.width == b.width;
}

struct OpVector {
  int count;
  float* data;
};

inline OpTensor asOnePlane(const OpVector& vector) {
  return planesAt(vector.data, 1, 1, vector.count, vector.count);
}

// Convolution: kernels of `size` floats, ordered [output][input of the group][row][column].
// Inner product: one row of `size` floats for each of `count` outputs.
struct OpWeights {
  int count;
  int size;
  const float* data;
};

struct TensorList {
  int count;
  OpTensor* tensors;
};

struct CountList {
  int count;
  const int* values;
};

enum PadMode { kPadConstant = 0, kPadReplicate = 1 };

struct PadParams {
  int top;
  int bottom;
  int left;
  int right;
  int mode;    // a PadMode
  int enable;  // the amounts apply only when this is 1
  float fill_value;
};

struct ConvParams {
  int kernel_h;
  int kernel_w;
  int stride_h;
  int stride_w;
  int dilation_h;
  int dilation_w;
  int bias_term;  // the bias is added only when this is 1
  int group;
  float* workspace;  // for the column matrix; null lets the operator allocate it
};

struct DeconvParams {
  int kernel_h;
  int kernel_w;
  int stride_h;
  int stride_w;
  int dilation_h;
  int dilation_w;
  int bias_term;  // the bias is added only when this is 1
  int group;
};

enum PoolMethod { kPoolMax = 0, kPoolAverage = 1 };

struct PoolParams {
  int stride;
  int kernel;
  int global;         // 1: one value for each whole plane
  int vector_output;  // global pooling writes a vector, not the first element of each plane
  PadParams pad;
  int method;  // a PoolMethod
};

enum EltwiseOperation { kEltwiseProduct = 0, kEltwiseSum = 1, kEltwiseMax = 2 };

// Which of a call's two kinds of operand is meant.
enum OperandForm { kFormTensor = 0, kFormVector = 1 };

enum LrnRegion { kLrnAcrossChannels = 0, kLrnWithinChannel = 1 };

struct LrnParams {
  int local_size;
  float alpha;
  float beta;
  int region;  // an LrnRegion
};

// The corners are inclusive; times `spatial_scale` they are positions in the input planes.
struct RoiParams {
  int method;  // kPoolMax; any other value averages
  float spatial_scale;
  int x1;
  int y1;
  int x2;
  int y2;
};

struct NormParams {
  int mean_flag;   // 1: subtract the channel's mean
  int scale_flag;  // 1: then multiply by the channel's scale
  int reserved;
  const float* means;
  const float* scales;
};

// The source's pixel format in the low 16 bits, the target's in the high 16 (0: as the source).
enum ImageTypeCode {
  kImageRgb = 1,
  kImageBgr = 2,
  kImageGray = 4,
  kImageRgba = 8,
  kImageBgrToRgb = kImageBgr | kImageRgb << 16,
  kImageGrayToRgb = kImageGray | kImageRgb << 16,
  kImageRgbaToRgb = kImageRgba | kImageRgb << 16,
  kImageRgbToBgr = kImageRgb | kImageBgr << 16,
  kImageGrayToBgr = kImageGray | kImageBgr << 16,
  kImageRgbaToBgr = kImageRgba | kImageBgr << 16,
  kImageRgbToGray = kImageRgb | kImageGray << 16,
  kImageBgrToGray = kImageBgr | kImageGray << 16,
  kImageRgbaToGray = kImageRgba | kImageGray << 16,
};

}  // namespace face_engine
