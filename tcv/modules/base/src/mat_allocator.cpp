/*
 * Gives OpenCV an allocator built on fastMalloc and switches its threading off while a scope
 * lives. Each scope remembers the allocator it found and restores it, so nested scopes must end in
 * reverse order.
 */
#include "tcv/base/mat_allocator.h"

#include <opencv2/core/utility.hpp>

#include "tcv/base/alloc.h"

namespace tcv {
namespace {

#ifdef TCV_SHARED_OPENCV
constexpr bool kSharedWithHost = true;
#else
constexpr bool kSharedWithHost = false;
#endif

// A matrix takes one block: its reference count and other bookkeeping, then its elements.
class FastMatAllocator final : public cv::MatAllocator {
 public:
  cv::UMatData* allocate(int dims, const int* sizes, int type, void* data, size_t* step,
                         cv::AccessFlag flags, cv::UMatUsageFlags usage) const override {
    // Elements owned by the caller need no block here, so OpenCV's standard allocator does the
    // bookkeeping.
    if (data) {
      return cv::Mat::getStdAllocator()->allocate(dims, sizes, type, data, step, flags, usage);
    }
    size_t bytes = CV_ELEM_SIZE(type);
    bool overflow = false;
    // Steps grow from the last dimension: 3 rows of 4 CV_32F elements give step[1] = 4, step[0] =
    // 16 and 48 bytes.
    for (int i = dims - 1; i >= 0; --i) {
      if (step) step[i] = bytes;
      overflow |= __builtin_mul_overflow(bytes, sizes[i], &bytes);
    }
    overflow |= bytes > SIZE_MAX - kRecordBytes;

    // On overflow, SIZE_MAX makes fastMalloc end the process instead of returning a block that is
    // too small.
    auto* block = static_cast<uchar*>(fastMalloc(overflow ? SIZE_MAX : kRecordBytes + bytes));
    // The record names this allocator, so a matrix that outlives the scope is still released here.
    auto* record = new (block) cv::UMatData(this);
    record->data = record->origdata = block + kRecordBytes;
    record->size = bytes;
    return record;
  }

  bool allocate(cv::UMatData* record, cv::AccessFlag /*flags*/,
                cv::UMatUsageFlags /*usage*/) const override {
    return record != nullptr;
  }

  void deallocate(cv::UMatData* record) const override {
    if (!record) return;
    record->~UMatData();
    tcv::fastFree(record);
  }

 private:
  // Rounded up to a multiple of 16, so the elements are aligned like the block.
  static constexpr size_t kRecordBytes = (sizeof(cv::UMatData) + 15) / 16 * 16;
};

// Never destroyed: a tracker may be released by a destructor that runs after ours would have.
cv::MatAllocator* fastMatAllocator() {
  alignas(FastMatAllocator) static char room[sizeof(FastMatAllocator)];
  static auto* const allocator = new (room) FastMatAllocator;
  return allocator;
}

}  // namespace

OpenCvScope::OpenCvScope() : hostAllocator_(cv::Mat::getDefaultAllocator()) {
  cv::Mat::setDefaultAllocator(fastMatAllocator());
  // A private OpenCV keeps threading off afterwards, so its count isn't saved.
  if (kSharedWithHost) hostThreads_ = cv::getNumThreads();
  cv::setNumThreads(0);
}

OpenCvScope::~OpenCvScope() {
  if (kSharedWithHost) cv::setNumThreads(hostThreads_);
  cv::Mat::setDefaultAllocator(hostAllocator_);
}

}  // namespace tcv
