#include "support/counting_memory.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "korbase.h"

using tolvane::test::CountingMemory;

CountingMemory& CountingMemory::ofNullHandle() {
  static CountingMemory memory;
  return memory;
}

namespace {

CountingMemory& memoryOf(void* handle) {
  return handle ? *static_cast<CountingMemory*>(handle) : CountingMemory::ofNullHandle();
}

}  // namespace

void* KorMemAlloc(void* memoryHandle, size_t size) {
  CountingMemory& memory = memoryOf(memoryHandle);
  if (memory.allocations++ == memory.failAt) return nullptr;
  void* block = std::malloc(size);
  memory.blocks[block] = size;
  memory.bytes += size;
  memory.peakBytes = std::max(memory.peakBytes, memory.bytes);
  return block;
}

void KorMemFree(void* memoryHandle, void* block) {
  CountingMemory& memory = memoryOf(memoryHandle);
  const auto entry = memory.blocks.extract(block);
  if (!entry) {
    std::fprintf(stderr, "KorMemFree: %p is not a block of handle %p\n", block, memoryHandle);
    std::abort();
  }
  memory.bytes -= entry.mapped();
  std::free(block);
}
