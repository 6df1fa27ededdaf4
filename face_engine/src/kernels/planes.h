// Moving floats between planes: padding, cutting windows out, and closing the gaps between planes.
#pragma once

#include <cstdint>

#include "kernels/descriptors.h"
#include "kernels/kernel_memory.h"

namespace face_engine {

// Copies each plane into the middle of a larger one, whatever `pad->enable` says.
int pad_planes(const float* source, int channels, int height, int width, int sourceStep,
               const PadParams* pad, int destinationStep, float* destination);
inline constexpr auto& pad_planes_scalar = pad_planes;

inline bool hasNegativeAmount(const PadParams& pad) {
  return pad.top < 0 || pad.bottom < 0 || pad.left < 0 || pad.right < 0;
}

// `pad` as it takes effect: without amounts unless it is enabled.
inline PadParams effectivePad(const PadParams& pad) { return pad.enable == 1 ? pad : PadParams{}; }

inline int64_t paddedHeight(const OpTensor& tensor, const PadParams& pad) {
  return int64_t{tensor.height} + pad.top + pad.bottom;
}
inline int64_t paddedWidth(const OpTensor& tensor, const PadParams& pad) {
  return int64_t{tensor.width} + pad.left + pad.right;
}

// A tensor as a sliding window sees it: a padded copy if padding is enabled, else the tensor
// itself.
class PaddedTensor {
 public:
  // Returns kOpOk, a padding error or `noMemory`. Further calls must bring the same shape and
  // padding; they reuse the block.
  int assign(const OpTensor& source, const PadParams& pad, int noMemory);

  const OpTensor& tensor() const { return tensor_; }

 private:
  Scratch block_;
  OpTensor tensor_{};
};

// Copies rows x columns floats between planes whose rows are the given strides apart.
void copyRows(const float* from, int fromStride, int rows, int columns, float* to, int toStride);

// Copies the window at (x, y) into a destination without gaps. Always kOpOk.
int copy_window(const float* plane, int rowStride, int x, int y, int rows, int columns,
                float* destination);
inline constexpr auto& copy_window_vec = copy_window;

// Copy the channels [first, end) out of a tensor into planes without gaps, and back in.
void de_pitch(const OpTensor* tensor, float* destination, int first, int end);
void pitch(OpTensor* tensor, const float* source, int first, int end);

// Adds bias[c] to every element of plane c.
void add_bias(float* data, int channels, int width, int height, int step, const float* bias);

}  // namespace face_engine
