// Small networks, written a layer at a time. Blob 0 is the input, unchanged.
#pragma once

#include <numeric>
#include <vector>

#include "net/layer_types.h"
#include "net/net_model.h"
#include "support/counting_memory.h"

namespace face_engine::test {

using Floats = std::vector<float>;
using Ints = std::vector<int>;

// Counts up by one from `first`: ramp(3, 5) gives 5, 6, 7.
inline Floats ramp(int count, float first = 0) {
  Floats values(count);
  std::iota(values.begin(), values.end(), first);
  return values;
}

// Collects a header and weights through add() and constant(), then builds the net from them.
// Layers must be added before the first run() or build(), since run() builds just once and keeps
// that net.
class HandModel {
 public:
  HandModel(int channels, int height, int width, const Floats& inputParams = {1, 0})
      : channels_(channels), height_(height), width_(width) {
    add(kInput, inputParams, {});
  }
  HandModel(const HandModel&) = delete;
  HandModel& operator=(const HandModel&) = delete;
  ~HandModel() { freeNet(&memory, net); }

  // Appends a layer with `outputs` new blobs, and returns the first one's number.
  int add(int type, const Floats& params, const Ints& inputs, const Floats& layerWeights = {},
          int outputs = 1) {
    // The blob count before this layer is also the number of its first output. With the input
    // alone it is 1, so a layer with two outputs returns 1 and writes 20001 and 20002.
    const int first = static_cast<int>(header[1]);
    header[0] += 1;
    header[1] += outputs;
    header.push_back(type);
    header.insert(header.end(), params.begin(), params.end());
    header.push_back(inputs.size());
    for (int blob : inputs) header.push_back(10000 + blob);
    header.push_back(outputs);
    for (int i = 0; i < outputs; ++i) header.push_back(20000 + first + i);
    weights.insert(weights.end(), layerWeights.begin(), layerWeights.end());
    return first;
  }

  // A blob that holds `values` whatever the input is.
  int constant(const Floats& values, Floats dims = {1, -1}) {
    // Pooling leaves one value per channel. The inner product multiplies these by zeros and adds
    // `values` as its bias: with 2 channels and values 5, 7 the block is 0, 0, 0, 0, 5, 7.
    const int pooled = add(kPooling, {0, 0, 0, 0, 0, 0, 1, 0}, {0});
    Floats block(values.size() * channels_, 0);
    block.insert(block.end(), values.begin(), values.end());
    const int row = add(kInnerProduct, {static_cast<float>(values.size()), 1}, {pooled}, block);
    // The default dims become the reshape parameters 0, 2, 1, -1.
    dims.insert(dims.begin(), {0, static_cast<float>(dims.size())});
    return add(kReshape, dims, {row});
  }

  FaceEngineResult build() {
    // Width goes before height here, the reverse of the constructor.
    return buildNet(&memory, &net, header.data(), weights.data(), channels_, width_, height_);
  }

  FaceEngineResult run(Floats input = {}) {
    if (!net) KVD_TRY(build());
    // A short or missing input is filled up with zeros, and a long one is cut.
    input.resize(channels_ * height_ * width_);
    return runNet(&memory, net, input.data(), channels_, width_, height_, false);
  }

  Ints shape(int blob) const {
    const NetBlob& b = net->blobs[blob];
    // Pointers do not convert to int, so the braces pick the range constructor and not a list of
    // two elements.
    return {b.dims, b.dims + b.ndims};
  }

  // Without the gaps between planes.
  Floats values(int blob) const {
    const NetBlob& b = net->blobs[blob];
    // Blobs with other than four dimensions are read as one block; the rest are copied plane by
    // plane.
    if (b.ndims != 4) return {b.data, b.data + blobCount(&b)};
    Floats all;
    for (int c = 0; c < b.dims[0] * b.dims[1]; ++c) {
      all.insert(all.end(), b.plane(c), b.plane(c) + b.height() * b.width());
    }
    return all;
  }

  // The first two floats are the running counts of layers and blobs, which add() keeps up to date.
  Floats header = {0, 0};
  Floats weights;
  tolvane::test::CountingMemory memory;
  NetModel* net = nullptr;

 private:
  int channels_;
  int height_;
  int width_;
};

}  // namespace face_engine::test
