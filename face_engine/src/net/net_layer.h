// A layer of a network, the four operations that make a layer type, and what all types share.
#pragma once

#include "engine_memory.h"
#include "kernels/descriptors.h"
#include "net/net_blob.h"
#include "numeric.h"

namespace face_engine {

struct NetLayer;
struct NetModel;

// A model header names a blob by its number plus one of these.
constexpr int kFirstInputReference = 10000;
constexpr int kFirstOutputReference = 20000;

// The running positions in a model's two arrays while `net` is built from them.
struct ModelReader {
  const float* header;
  const float* weights;
  NetModel* net;

  float nextFloat() { return *header++; }
  int nextInt() { return truncToInt(nextFloat()); }
  bool nextFlag() { return nextInt() != 0; }

  // Reads a count and as many values. Refuses more than the array holds.
  template <typename T, int kCapacity>
  FaceEngineResult nextList(T (&values)[kCapacity], int& count) {
    count = nextInt();
    KVD_TRY(requireValid(count >= 0 && count <= kCapacity));
    for (int i = 0; i < count; ++i) read(values[i]);
    return KVD_OK;
  }

  // Reads each of `fields` in turn.
  template <typename... T>
  void read(T&... fields) {
    (readOne(fields), ...);
  }

  const float* takeWeights(int count) {
    weights += count;
    return weights - count;
  }

 private:
  void readOne(float& field) { field = nextFloat(); }
  void readOne(int& field) { field = nextInt(); }
  void readOne(bool& field) { field = nextFlag(); }
};

using BuildStep = FaceEngineResult (*)(void* memoryHandle, NetLayer& layer, ModelReader& model);
using ReshapeStep = FaceEngineResult (*)(void* memoryHandle, NetLayer& layer);
using ForwardStep = FaceEngineResult (*)(const NetLayer& layer);

struct LayerType {
  BuildStep parse;      // reads the parameters into a record of the layer's own
  BuildStep create;     // connects the blobs, shapes the outputs and binds the weights
  ReshapeStep reshape;  // shapes the outputs after the inputs
  ForwardStep forward;  // computes the outputs
};

struct NetLayer {
  int inputCount;
  int outputCount;
  NetBlob** inputs;  // the two arrays and `params` are owned
  NetBlob** outputs;
  int type;  // a LayerCode
  void* params;
  ReshapeStep reshape;
  ForwardStep forward;

  const NetBlob& input(int index = 0) const { return *inputs[index]; }
  NetBlob& output(int index = 0) const { return *outputs[index]; }
};

template <typename Params>
Params& paramsOf(const NetLayer& layer) {
  return *static_cast<Params*>(layer.params);
}

// The parser of a type whose zeroed record is filled by its `FaceEngineResult read(ModelReader&)`.
template <typename Params>
FaceEngineResult parseParams(void* memoryHandle, NetLayer& layer, ModelReader& model) {
  layer.params = allocZeroed<Params>(memoryHandle);
  KVD_TRY(requireAllocated(layer.params));
  return paramsOf<Params>(layer).read(model);
}

// The blobs that a type accepts.
struct Ports {
  int minInputs = 1;
  int maxInputs = 1;
  int outputs = 1;
  bool mayWorkInPlace = false;
};

constexpr int kAnyCount = INT_MAX;

// Reads the layer's references. Inputs must have been written by an earlier layer, outputs not.
FaceEngineResult connectLayer(void* memoryHandle, NetLayer& layer, ModelReader& model, Ports ports);

// The creator of a type that has no weights and one output of its own.
template <int kMinInputs, int kMaxInputs = kMinInputs>
FaceEngineResult createLayer(void* memoryHandle, NetLayer& layer, ModelReader& model) {
  KVD_TRY(connectLayer(memoryHandle, layer, model, {kMinInputs, kMaxInputs}));
  return layer.reshape(memoryHandle, layer);
}

// Two reshape steps that several types have.
FaceEngineResult shapeAsInput(void* memoryHandle, NetLayer& layer);
FaceEngineResult keepShape(void* memoryHandle, NetLayer& layer);

inline bool hasAxis(const NetBlob& blob, int axis) { return axis >= 0 && axis < blob.ndims; }

// One image of a four-dimensional blob, as the operators take it.
inline OpTensor tensorOf(const NetBlob& blob, int image = 0) {
  return planesAt(blob.plane(image * blob.channels()), blob.channels(), blob.height(), blob.width(),
                  blob.channelStep);
}

// For values that an operator only reads.
inline OpVector vectorOf(const float* values, int count) {
  return {count, const_cast<float*>(values)};
}

// An operator's error number as the engine's result.
FaceEngineResult fromOpResult(int result);

}  // namespace face_engine
