// The network runtime: builds a network from a model and runs it.
//
// A model is two arrays of floats. The header holds the layer count, the blob count and then, for
// each layer: its LayerCode, its parameters, a count of inputs and as many references (10000 +
// blob), a count of outputs and as many references (20000 + blob). The weights follow one another
// in layer order. The lengths of both arrays are trusted.
#pragma once

#include "net/net_layer.h"

namespace face_engine {

struct NetModel {
  NetLayer* layers;
  int layerCount;
  NetBlob* blobs;
  int blobCount;
  NetBlob input;  // planes without gaps; not one of the numbered blobs
  NetBlob columnScratch;
  NetBlob softmaxScratch;
  int headerLength;  // the floats that were taken from the model's two arrays
  int weightCount;
  bool shaped;   // false after a run that failed while it was changing the shapes
  bool cleared;  // the blobs are zeroed by the first run: an unused network touches no pages
};

// Builds a network for one image of that size. `weights` must outlive it. On failure nothing stays
// allocated and `*out` is not written.
FaceEngineResult buildNet(void* memoryHandle, NetModel** out, const float* header,
                          const float* weights, int channels, int width, int height);

// Runs the layers up to the first that fails, and returns its result. Without `reshape` the input
// must have the size of the last one, or the size that the network was built for.
FaceEngineResult runNet(void* memoryHandle, NetModel* net, const float* input, int channels,
                        int width, int height, bool reshape);

// Ignores null.
void freeNet(void* memoryHandle, NetModel* net);

// Null when there is no blob `k`.
NetBlob* netBlob(const NetModel* net, int k);

}  // namespace face_engine
