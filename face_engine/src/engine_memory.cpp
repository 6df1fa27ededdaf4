#include "engine_memory.h"

namespace face_engine {

// The platform's own pointer is kept just before the aligned block.
void* alignedAlloc(void* memoryHandle, int bytes) {
  constexpr size_t kAlignment = 16;
  if (bytes < 0) return nullptr;
  void* raw = KorMemAlloc(memoryHandle, static_cast<size_t>(bytes) + kAlignment + sizeof(void*));
  if (!raw) return nullptr;

  char* block = static_cast<char*>(raw) + sizeof(void*);
  block += -reinterpret_cast<uintptr_t>(block) % kAlignment;
  reinterpret_cast<void**>(block)[-1] = raw;
  return block;
}

void alignedFree(void* memoryHandle, void* block) {
  if (block) KorMemFree(memoryHandle, static_cast<void**>(block)[-1]);
}

}  // namespace face_engine
