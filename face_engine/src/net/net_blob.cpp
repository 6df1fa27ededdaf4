#include "net/net_blob.h"

#include <algorithm>

#include "engine_memory.h"
#include "numeric.h"

namespace face_engine {
namespace {

constexpr int kPlaneAlignment = 4;  // floats

// Small enough that its bytes fit an int even if every plane is padded to four times its size.
bool hasSaneShape(const NetBlob& blob) {
  if (blob.ndims < 2 || blob.ndims > kMaxDims) return false;
  double count = 1;
  for (int i = 0; i < blob.ndims; ++i) {
    if (blob.dims[i] < 0) return false;
    count *= std::max(blob.dims[i], 1);
  }
  return count <= INT_MAX / (kPlaneAlignment * sizeof(float));
}

}  // namespace

int dimsProduct(const NetBlob* blob, int start, int end) {
  int product = 1;
  for (int i = std::max(start, 0); i < std::min(end, blob->ndims); ++i) product *= blob->dims[i];
  return product;
}

int blobExtent(const NetBlob* blob) {
  return blob->ndims == 2 ? blobCount(blob) : dimsProduct(blob, 0, 2) * blob->channelStep;
}

int axisStep(const NetBlob* blob, int axis) {
  if (blob->ndims == 4 && axis < 2) return dimsProduct(blob, axis + 1, 2) * blob->channelStep;
  return dimsProduct(blob, axis + 1);
}

bool haveSameShape(const NetBlob* a, const NetBlob* b) {
  return a->ndims == b->ndims && std::equal(a->dims, a->dims + a->ndims, b->dims);
}

void copyBlobOut(const NetBlob* blob, float* dst) { copyFloats(dst, blob->data, blobCount(blob)); }

FaceEngineResult growBlob(void* memoryHandle, NetBlob* blob) {
  KVD_TRY(requireValid(hasSaneShape(*blob)));
  blob->channelStep =
      blob->ndims == 2 ? blob->dims[1] : roundUp(dimsProduct(blob, 2), kPlaneAlignment);
  const int extent = blobExtent(blob);
  if (blob->data && blob->capacity >= extent) return KVD_OK;

  alignedFree(memoryHandle, blob->data);
  blob->data = static_cast<float*>(alignedAlloc(memoryHandle, extent * int{sizeof(float)}));
  blob->capacity = blob->data ? extent : 0;
  return requireAllocated(blob->data);
}

FaceEngineResult shapeBlob(void* memoryHandle, NetBlob* blob, const NetBlob& shape) {
  for (int i = 0; i < kMaxDims; ++i) blob->dims[i] = shape.dims[i];
  blob->ndims = shape.ndims;
  return growBlob(memoryHandle, blob);
}

}  // namespace face_engine
