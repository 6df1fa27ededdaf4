/*
 * Serves aligned blocks from the C library or an installed manager. A header before each block
 * records the release function, its userdata and the raw pointer, so a block goes back to its
 * origin even after the manager has changed. Installations are counted, and the C library returns
 * when the count reaches zero.
 */
#include "tcv/base/alloc.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <mutex>

#include "tcv/base/error.h"

namespace tcv {
namespace {

// All null stands for the C library's functions.
struct MemoryFunctions {
  AllocFunc alloc_func = nullptr;
  FreeFunc free_func = nullptr;
  void* userdata = nullptr;

  bool operator==(const MemoryFunctions& other) const {
    return alloc_func == other.alloc_func && free_func == other.free_func &&
           userdata == other.userdata;
  }
};

struct MemoryManager {
  std::mutex mutex;
  MemoryFunctions functions;
  int refCount = 0;
  bool bypassed = false;
};

MemoryManager manager;

// Lies just before every block, and says how to release it.
struct BlockHeader {
  FreeFunc free_func;
  void* userdata;
  void* raw;
};

constexpr size_t kAlignment = 16;
// Room for the header plus the worst rounding. With 8-byte pointers that is 24 + 16 = 40: raw
// 0x1000 gives 0x1027, rounded down to 0x1020, and the header starts at 0x1008.
constexpr size_t kPadding = sizeof(BlockHeader) + kAlignment;

void* allocateRaw(const MemoryFunctions& functions, size_t size) {
  if (!functions.alloc_func) return std::malloc(size);
  // Calls into a manager are serialised by a mutex that is not recursive, so its functions must
  // not allocate or free through this file.
  const std::lock_guard lock(manager.mutex);
  return functions.alloc_func(functions.userdata, size);
}

void install(const MemoryFunctions& functions) {
  const std::lock_guard lock(manager.mutex);
  manager.functions = functions;
}

}  // namespace

void* fastMalloc(size_t size) {
  const MemoryFunctions functions = manager.bypassed ? MemoryFunctions() : manager.functions;
  // The comparison keeps the padded size from wrapping round to a small request.
  void* raw = size <= SIZE_MAX - kPadding ? allocateRaw(functions, size + kPadding) : nullptr;
  if (!raw) {
    TCV_FATAL(kNoMemory, "Failed to allocate %d bytes",
              static_cast<int>(std::min<size_t>(size, INT_MAX)));
  }
  char* block = static_cast<char*>(raw) + kPadding - 1;
  block -= reinterpret_cast<uintptr_t>(block) % kAlignment;
  new (block - sizeof(BlockHeader)) BlockHeader{functions.free_func, functions.userdata, raw};
  return block;
}

void fastFree(void* ptr) {
  if (!ptr) return;
  const BlockHeader header = static_cast<const BlockHeader*>(ptr)[-1];
  const auto address = reinterpret_cast<uintptr_t>(ptr);
  const auto rawAddress = reinterpret_cast<uintptr_t>(header.raw);
  // The raw pointer must lie before the block and at most kPadding bytes away; a header that says
  // otherwise ends the process.
  if (rawAddress >= address || address - rawAddress > kPadding) {
    TCV_FATAL(kBadDataPointer, "Unaligned pointer (%p), can not free it", ptr);
  }
  if (header.free_func) {
    const std::lock_guard lock(manager.mutex);
    header.free_func(header.userdata, header.raw);
  } else {
    std::free(header.raw);
  }
}

bool setMemoryManager(AllocFunc alloc_func, FreeFunc free_func, void* userdata) {
  TCV_ASSERT((alloc_func == NULL && free_func == NULL) ||
             (alloc_func != NULL && free_func != NULL));
  const MemoryFunctions request{alloc_func, free_func, userdata};

  if (request == MemoryFunctions()) {
    if (manager.refCount > 0 && --manager.refCount == 0) install(request);
    return true;
  }
  // The first request installs itself and so passes the comparison below. Installing the same
  // manager twice needs two drops.
  if (manager.refCount == 0) install(request);
  if (request == manager.functions) {
    ++manager.refCount;
    return true;
  }
  TCV_ERROR(kBadInvokeLogic, "Please reset to system memory manager before switching to new one");
  return false;
}

// Saving the former flag lets scopes nest, provided they end in reverse order.
MemoryManagerBypass::MemoryManagerBypass(bool bypass)
    : previous_(std::exchange(manager.bypassed, bypass)) {}

MemoryManagerBypass::~MemoryManagerBypass() { manager.bypassed = previous_; }

}  // namespace tcv
