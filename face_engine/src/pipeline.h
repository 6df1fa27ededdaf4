// The detection pipeline: the three networks, and the road from an image to its faces.
#pragma once

#include "face_candidate.h"
#include "net/net_model.h"

namespace face_engine {

// A network with all that it needs to run.
struct DetectStage {
  NetBlob* outputBlob;
  NetModel* net;
  float* outputData;
  float threshold;  // the lowest score that counts
  int width;        // of the network's input
  int height;
  int channels;
  int minSizeDivisor;  // a face must be at least the region's larger side over this
  float* input;
  ElemList* candidates;  // of the current window, in fractions of it
  MemArena* arena;
};

struct ModelSet {
  const FaceImage* image;
  ElemList* regions;     // fractions of the image
  ElemList* knownFaces;  // image pixels
  ElemList* window;      // the square around the current region, in fractions of the image
  const FaceCandidate* region;
  DetectStage* stages;  // one for each selector
  DetectStage* stage;
  ElemList* stageFaces;  // of the current region, in image pixels
  MemArena* arena;
  uint32_t selector;
};

// Fills a zeroed set. After a failure too, freeModelSet releases what was built.
FaceEngineResult buildModelSet(void* memoryHandle, ModelSet* set, uint32_t selector);

FaceEngineResult buildStage(void* memoryHandle, const float* header, const float* weights,
                            DetectStage* stage, int channels, int height, int width);

// Replaces `results` by the image's faces, largest first. All three lists are in image pixels.
FaceEngineResult runDetection(void* memoryHandle, ModelSet* set, const FaceImage* image,
                              ElemList* results, const ElemList* regions,
                              const ElemList* knownFaces);

// Releases what the set owns, but not the set.
void freeModelSet(void* memoryHandle, ModelSet* set);

}  // namespace face_engine
