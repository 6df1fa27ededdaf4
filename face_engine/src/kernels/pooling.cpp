#include "kernels/pooling.h"

#include <algorithm>
#include <cmath>

#include "kernels/float4.h"
#include "kernels/op_result.h"
#include "kernels/planes.h"

namespace face_engine {
namespace {

// The maximum or the average of rows x columns elements, taken in row order.
float poolWindow(const float* corner, int rowStride, int rows, int columns, int method) {
  float value = method == kPoolMax ? *corner : 0.0f;
  for (int y = 0; y < rows; ++y) {
    const float* row = corner + y * rowStride;
    for (int x = 0; x < columns; ++x) {
      value = method == kPoolMax ? larger(row[x], value) : value + row[x];
    }
  }
  return method == kPoolMax ? value : value / static_cast<float>(rows * columns);
}

// Pools the first plane of `input`, which is already padded.
using PlanePooler = void (*)(const OpTensor& input, const PoolParams& params,
                             const OpTensor& output);

void pool_generic(const OpTensor& input, const PoolParams& p, const OpTensor& output) {
  float* to = output.data;
  for (int y = 0; y < output.height; ++y) {
    for (int x = 0; x < output.width; ++x) {
      const float* corner = input.data + (y * input.width + x) * p.stride;
      *to++ = poolWindow(corner, input.width, p.kernel, p.kernel, p.method);
    }
  }
}

// One window for each lane: every row from left to right, then the rows from top to bottom.
template <typename Value, PoolMethod Method, int Kernel, int Stride>
inline Value poolWindows(const float* corner, int rowStride) {
  const auto combine = [](Value a, Value b) { return Method == kPoolMax ? larger(a, b) : a + b; };
  const auto poolRow = [&](const float* row) {
    Value value = load<Value, Stride>(row);
    for (int x = 1; x < Kernel; ++x) value = combine(value, load<Value, Stride>(row + x));
    return value;
  };
  Value value = poolRow(corner);
  for (int y = 1; y < Kernel; ++y) value = combine(value, poolRow(corner + y * rowStride));
  if (Method == kPoolMax) return value;
  return Kernel == 2 ? value * 0.25f : value / static_cast<float>(Kernel * Kernel);
}

template <PoolMethod Method, int Kernel, int Stride>
void poolPlane(const OpTensor& input, const PoolParams&, const OpTensor& output) {
  const int rowStride = input.width;
  const int width = output.width;
  for (int y = 0; y < output.height; ++y) {
    const float* from = input.data + y * Stride * rowStride;
    float* to = output.data + y * width;
    int x = 0;
    for (; x + 4 <= width; x += 4) {
      store(to + x, poolWindows<Float4, Method, Kernel, Stride>(from + x * Stride, rowStride));
    }
    for (; x < width; ++x) {
      to[x] = Kernel == 2
                  ? poolWindow(from + x * Stride, rowStride, Kernel, Kernel, Method)
                  : poolWindows<float, Method, Kernel, Stride>(from + x * Stride, rowStride);
    }
  }
}

struct PoolerEntry {
  int method;
  int kernel;
  int stride;
  PlanePooler run;
};

template <PoolMethod Method, int Kernel, int Stride>
constexpr PoolerEntry kEntry{Method, Kernel, Stride, poolPlane<Method, Kernel, Stride>};

constexpr PoolerEntry kPoolers[] = {
    kEntry<kPoolMax, 2, 2>,     kEntry<kPoolMax, 3, 2>,     kEntry<kPoolMax, 3, 1>,
    kEntry<kPoolMax, 5, 1>,     kEntry<kPoolAverage, 2, 2>, kEntry<kPoolAverage, 3, 2>,
    kEntry<kPoolAverage, 3, 1>,
};

PlanePooler findPooler(const PoolParams& p) {
  for (const PoolerEntry& entry : kPoolers) {
    if (entry.method == p.method && entry.kernel == p.kernel && entry.stride == p.stride) {
      return entry.run;
    }
  }
  return pool_generic;
}

bool isKnownMethod(int method) { return method == kPoolMax || method == kPoolAverage; }

bool extentFits(int64_t inputExtent, int outputExtent, const PoolParams& p) {
  if (inputExtent < p.kernel) return false;
  const int64_t places = (inputExtent - p.kernel) / p.stride + 1;
  return p.pad.enable == 1 ? outputExtent == places : outputExtent <= places;
}

int poolPlanes(PlanePooler pooler, const OpTensor& input, const PoolParams& p,
               const OpTensor& output) {
  if (std::min({input.height, input.width, output.height, output.width, p.kernel, p.stride}) < 1 ||
      input.channels != output.channels) {
    return kPoolBadParams;
  }
  if (!input.data || !output.data) return kPoolNullData;
  const PadParams pad = effectivePad(p.pad);
  if (!extentFits(paddedHeight(input, pad), output.height, p) ||
      !extentFits(paddedWidth(input, pad), output.width, p) || !isKnownMethod(p.method)) {
    return kPoolBadParams;
  }

  PaddedTensor padded;  // one plane at a time, which stays in the cache
  for (int c = 0; c < input.channels; ++c) {
    if (const int error = padded.assign(input.slice(c, 1), pad, kPoolNoMemory)) return error;
    pooler(padded.tensor(), p, output.slice(c, 1));
  }
  return kOpOk;
}

float averageOfRun(const float* values, int count) {
  Float4 lanes = 0.0f;
  int i = 0;
  for (; i + 8 <= count; i += 8) lanes = lanes + load4(values + i) + load4(values + i + 4);
  float sum = sumOfLanes(lanes);
  for (; i < count; ++i) sum += values[i];
  return sum / static_cast<float>(count);
}

// The elements [begin, end) of one direction that a bin covers.
struct Span {
  int begin;
  int end;

  int length() const { return end - begin; }
};

// One direction of a region of interest, divided into bins.
class RoiAxis {
 public:
  RoiAxis(int first, int last, float scale, int bins, int inputExtent)
      : start_(rounded(scale * static_cast<float>(first))), inputExtent_(inputExtent) {
    const double length = std::max(rounded(scale * static_cast<float>(last)) - start_ + 1, 1.0);
    binLength_ = static_cast<float>(length) / static_cast<float>(bins);
  }

  Span bin(int i) const {
    return {clamped(start_ + std::floor(static_cast<float>(i) * binLength_)),
            clamped(start_ + std::ceil(static_cast<float>(i + 1) * binLength_))};
  }

 private:
  // Positions stay doubles until they are clamped, so that no region can overflow an int.
  static double rounded(float position) { return std::trunc(position + 0.5); }
  int clamped(double position) const {
    return position > 0 ? static_cast<int>(std::min<double>(position, inputExtent_)) : 0;
  }

  double start_;
  int inputExtent_;
  float binLength_;
};

}  // namespace

int pool(const OpTensor* input, const PoolParams* params, OpTensor* output) {
  return poolPlanes(findPooler(*params), *input, *params, *output);
}

int pool_padded(const OpTensor* input, const PoolParams* params, OpTensor* output) {
  return poolPlanes(pool_generic, *input, *params, *output);
}

int pool_global(const OpTensor* input, const PoolParams* params, OpTensor* output) {
  if (input->height < 1 || input->width < 1 || input->channels != output->channels) {
    return kPoolBadParams;
  }
  if (!input->data || !output->data) return kPoolNullData;
  if (!isKnownMethod(params->method)) return kPoolBadParams;

  const auto reduce = params->method == kPoolMax ? maximumOfRun : averageOfRun;
  for (int c = 0; c < input->channels; ++c) {
    *output->plane(c) = reduce(input->plane(c), input->area());
  }
  return kOpOk;
}

int pool_global(const OpTensor* input, const PoolParams* params, OpVector* output) {
  OpTensor elements = planesAt(output->data, output->count, 1, 1, 1);
  return pool_global(input, params, &elements);
}

int roi_pool(const OpTensor* input, const RoiParams* params, OpTensor* output) {
  if (input->channels != output->channels) return kRoiBadShape;
  if (!input->data || !output->data) return kRoiNullData;

  const RoiParams& p = *params;
  const RoiAxis down(p.y1, p.y2, p.spatial_scale, output->height, input->height);
  const RoiAxis across(p.x1, p.x2, p.spatial_scale, output->width, input->width);
  for (int c = 0; c < input->channels; ++c) {
    float* to = output->plane(c);
    for (int y = 0; y < output->height; ++y) {
      const Span rows = down.bin(y);
      for (int x = 0; x < output->width; ++x) {
        const Span columns = across.bin(x);
        const bool empty = rows.length() < 1 || columns.length() < 1;
        *to++ = empty ? 0.0f
                      : poolWindow(input->plane(c) + rows.begin * input->width + columns.begin,
                                   input->width, rows.length(), columns.length(), p.method);
      }
    }
  }
  return kOpOk;
}

}  // namespace face_engine
