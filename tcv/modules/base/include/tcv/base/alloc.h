// The library's one allocator, the memory manager that can stand behind it, and the owners of its
// blocks. Nothing with static lifetime may hold such a block: it would outlive the manager.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace tcv {

// A 16-byte aligned block. Never null: when there is no memory the process ends.
[[gnu::malloc, gnu::returns_nonnull]] void* fastMalloc(size_t size);

// Returns a block to the allocator that gave it, whichever is in use now. Ignores null.
void fastFree(void* ptr);

using AllocFunc = void* (*)(void* userdata, size_t size);
using FreeFunc = void (*)(void* userdata, void* ptr);

// Adds one installation of a manager, or drops one when all three arguments are null. While one
// manager is installed another is refused, with an error.
bool setMemoryManager(AllocFunc alloc_func, FreeFunc free_func, void* userdata);

// While a scope with `bypass` set is the innermost one, new blocks come from the C library even if
// a manager is installed. It is for owners that may outlive that manager.
class MemoryManagerBypass {
 public:
  explicit MemoryManagerBypass(bool bypass);
  MemoryManagerBypass(const MemoryManagerBypass&) = delete;
  MemoryManagerBypass& operator=(const MemoryManagerBypass&) = delete;
  ~MemoryManagerBypass();

 private:
  bool previous_;
};

template <typename T>
struct Allocator {
  using value_type = T;

  Allocator() = default;
  template <typename U>
  Allocator(const Allocator<U>& /*other*/) {}

  T* allocate(size_t count) { return static_cast<T*>(fastMalloc(count * sizeof(T))); }
  void deallocate(T* block, size_t /*count*/) { tcv::fastFree(block); }

  friend bool operator==(Allocator /*a*/, Allocator /*b*/) { return true; }
  friend bool operator!=(Allocator /*a*/, Allocator /*b*/) { return false; }
};

// The growable array.
template <typename T>
using Vector = std::vector<T, Allocator<T>>;

// Base of the classes whose objects, when made with `new`, live in a block of fastMalloc.
struct FastAllocated {
  static void* operator new(size_t size) { return fastMalloc(size); }
  static void operator delete(void* block) { tcv::fastFree(block); }
};

struct FastFree {
  void operator()(void* block) const { tcv::fastFree(block); }
};

// Uninitialised working room for one call: on the stack up to `kLocalCount` elements, else from
// fastMalloc.
template <typename T, size_t kLocalCount = 4096 / sizeof(T)>
class ScratchBuffer {
  static_assert(std::is_trivial_v<T>);

 public:
  explicit ScratchBuffer(size_t count)
      : data_(count <= kLocalCount ? local_ : Allocator<T>().allocate(count)) {}
  ScratchBuffer(const ScratchBuffer&) = delete;
  ScratchBuffer& operator=(const ScratchBuffer&) = delete;
  ~ScratchBuffer() {
    if (data_ != local_) tcv::fastFree(data_);
  }

  T* data() { return data_; }
  const T* data() const { return data_; }
  T& operator[](size_t index) { return data_[index]; }
  const T& operator[](size_t index) const { return data_[index]; }

 private:
  alignas(16) T local_[kLocalCount];
  T* data_;
};

}  // namespace tcv
