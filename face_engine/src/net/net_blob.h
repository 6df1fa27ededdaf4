// The tensors that connect a network's layers.
#pragma once

#include "face_engine.h"

namespace face_engine {

constexpr int kMaxDims = 4;

// A four-dimensional blob is [n, c, h, w], in planes `channelStep` apart whose rows have no gaps.
// Layers that only regroup values read a blob flat, as its first blobCount floats; that suits a
// four-dimensional one when its planes hold a multiple of four values.
struct NetBlob {
  int dims[kMaxDims];
  int ndims;
  int capacity;  // floats
  float* data;   // owned, 16-byte aligned
  int channelStep;

  int channels() const { return dims[1]; }
  int height() const { return dims[2]; }
  int width() const { return dims[3]; }
  float* plane(int index) const { return data + index * channelStep; }
};

inline float* blobData(const NetBlob* blob) { return blob->data; }

// The product of those of dims[start..end) that exist; 1 when none does.
int dimsProduct(const NetBlob* blob, int start, int end = kMaxDims);

inline int blobCount(const NetBlob* blob) { return dimsProduct(blob, 0); }

// The floats that the present shape takes up, gaps included.
int blobExtent(const NetBlob* blob);

// Floats from one position along `axis` to the next.
int axisStep(const NetBlob* blob, int axis);

bool haveSameShape(const NetBlob* a, const NetBlob* b);

void copyBlobOut(const NetBlob* blob, float* dst);

// Sets channelStep from the shape and makes the storage hold it; the values are then undefined.
// A negative or absurdly large shape is invalid.
FaceEngineResult growBlob(void* memoryHandle, NetBlob* blob);

// Gives `blob` the dimensions of `shape` and grows it.
FaceEngineResult shapeBlob(void* memoryHandle, NetBlob* blob, const NetBlob& shape);

// Shapes for shapeBlob.
inline NetBlob shapeOf(int rows, int columns) { return {{rows, columns}, 2, 0, nullptr, 0}; }
inline NetBlob shapeOf(int n, int c, int length) { return {{n, c, length}, 3, 0, nullptr, 0}; }
inline NetBlob shapeOf(int n, int c, int h, int w) { return {{n, c, h, w}, 4, 0, nullptr, 0}; }

inline NetBlob withDim(NetBlob shape, int axis, int size) {
  shape.dims[axis] = size;
  return shape;
}

}  // namespace face_engine
