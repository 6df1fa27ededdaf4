// 16-byte aligned blocks inside those of any allocator, whose own pointer is kept just before them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace face_engine {

constexpr size_t kBlockAlignment = 16;

// The bytes that a raw block needs beyond those of the aligned one.
constexpr size_t kAlignmentOverhead = kBlockAlignment + sizeof(void*);

// Null for null.
inline void* alignedBlockIn(void* raw) {
  if (!raw) return nullptr;
  char* block = static_cast<char*>(raw) + sizeof(void*);
  block += -reinterpret_cast<uintptr_t>(block) % kBlockAlignment;
  reinterpret_cast<void**>(block)[-1] = raw;
  return block;
}

inline void* rawBlockOf(void* aligned) { return static_cast<void**>(aligned)[-1]; }

}  // namespace face_engine
