// The operators' temporaries: 16-byte aligned blocks from the C library, freed within the call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "kernels/descriptors.h"

namespace face_engine {

// Null when the C library has no memory.
void* kernel_malloc(size_t bytes);

// Ignores null.
void kernel_free(void* block);

// The smallest plane step that holds `floats`.
constexpr int64_t alignedStep(int64_t floats) { return (floats + 3) / 4 * 4; }

// Owns one block of floats.
class Scratch {
 public:
  Scratch() = default;
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  ~Scratch() { kernel_free(data_); }

  // Replaces the block by an uncleared one of as many floats as the product of `extents`. False
  // without memory, and for a size that is negative or too large to be indexed by an int.
  bool allocate(std::initializer_list<int64_t> extents);

  // Likewise for a tensor of that shape, which `tensor` then describes.
  bool allocateTensor(int channels, int64_t height, int64_t width, OpTensor* tensor);

  float* data() const { return data_; }

 private:
  float* data_ = nullptr;
};

}  // namespace face_engine
