// Blocks from the platform's allocator, and the passing on of the failures that they bring.
#pragma once

#include <cstddef>
#include <cstdint>

#include "face_engine.h"
#include "kernels/aligned_block.h"
#include "korbase.h"

// Returns from the calling function unless `expression` gives KVD_OK.
#define KVD_TRY(expression)                                              \
  do {                                                                   \
    if (const FaceEngineResult failure_ = (expression)) return failure_; \
  } while (false)

namespace face_engine {

constexpr FaceEngineResult requireValid(bool valid) {
  return valid ? KVD_OK : KVD_INVALID_PARAMETER;
}

constexpr FaceEngineResult requireAllocated(const void* block) {
  return block ? KVD_OK : KVD_OUT_OF_MEMORY;
}

// `count` uninitialised records, or null.
template <typename T>
T* allocArray(void* memoryHandle, size_t count) {
  constexpr size_t kSize = sizeof(T);  // NOLINT(bugprone-sizeof-expression): T may be a pointer
  if (count > INT32_MAX / kSize) return nullptr;
  return static_cast<T*>(KorMemAlloc(memoryHandle, count * kSize));
}

template <typename T>
T* allocZeroed(void* memoryHandle, size_t count = 1) {
  T* block = allocArray<T>(memoryHandle, count);
  if (block) KorMemSet(block, 0, count * sizeof(T));
  return block;
}

// The platform does not promise to ignore null.
inline void freeBlock(void* memoryHandle, void* block) {
  if (block) KorMemFree(memoryHandle, block);
}

inline void copyFloats(float* destination, const float* source, int count) {
  if (count > 0) KorMemCpy(destination, source, sizeof(float) * count);
}

inline void clearFloats(float* values, int count) {
  if (count > 0) KorMemSet(values, 0, sizeof(float) * count);
}

// A 16-byte aligned block for alignedFree, or null.
inline void* alignedAlloc(void* memoryHandle, int bytes) {
  if (bytes < 0) return nullptr;
  return alignedBlockIn(KorMemAlloc(memoryHandle, bytes + kAlignmentOverhead));
}

// Ignores null.
inline void alignedFree(void* memoryHandle, void* block) {
  if (block) KorMemFree(memoryHandle, rawBlockOf(block));
}

}  // namespace face_engine
