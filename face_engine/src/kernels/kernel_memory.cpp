#include "kernels/kernel_memory.h"

#include <climits>
#include <cstdlib>

#include "kernels/aligned_block.h"

namespace face_engine {
namespace {

constexpr int64_t kMaxScratchFloats = INT_MAX / sizeof(float);

}  // namespace

void* kernel_malloc(size_t bytes) {
  if (bytes > SIZE_MAX - kAlignmentOverhead) return nullptr;
  return alignedBlockIn(std::malloc(bytes + kAlignmentOverhead));
}

void kernel_free(void* block) {
  if (block) std::free(rawBlockOf(block));
}

bool Scratch::allocate(std::initializer_list<int64_t> extents) {
  kernel_free(data_);
  data_ = nullptr;
  int64_t floats = 1;
  for (const int64_t extent : extents) {
    if (extent < 0 || extent > kMaxScratchFloats) return false;
    floats *= extent;
    if (floats > kMaxScratchFloats) return false;
  }
  data_ = static_cast<float*>(kernel_malloc(static_cast<size_t>(floats) * sizeof(float)));
  return data_ != nullptr;
}

bool Scratch::allocateTensor(int channels, int64_t height, int64_t width, OpTensor* tensor) {
  if (height < 0 || width < 0 || height > INT_MAX || width > INT_MAX) return false;
  const int64_t step = alignedStep(height * width);
  if (!allocate({channels, step})) return false;
  *tensor = planesAt(data_, channels, static_cast<int>(height), static_cast<int>(width),
                     static_cast<int>(step));
  return true;
}

}  // namespace face_engine
