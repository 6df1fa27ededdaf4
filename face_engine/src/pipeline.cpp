#include "pipeline.h"

#include <algorithm>

#include "builtin_models.h"
#include "engine_memory.h"
#include "net/detection_row.h"
#include "net_input.h"
#include "numeric.h"

namespace face_engine {
namespace {

struct StagePlan {
  int channels;
  int side;
  int outputBlob;
  int minSizeDivisor;
};

constexpr StagePlan kStagePlans[kBuiltinModelCount] = {
    {1, 128, 75, 5},
    {3, 128, 85, 10},
    {3, 256, 88, 20},
};

constexpr float kDefaultScoreThreshold = 0.3f;

struct PixelSize {
  int width;
  int height;

  int largerSide() const { return std::max(width, height); }
};

PixelSize regionSize(const ModelSet& set) {
  return {truncToInt(set.region->w * set.image->width),
          truncToInt(set.region->h * set.image->height)};
}

// The square around the region. A region smaller than the network's input is not enlarged.
FaceCandidate windowAroundRegion(const ModelSet& set) {
  const FaceCandidate& region = *set.region;
  const float side = static_cast<float>(std::max(regionSize(set).largerSide(), set.stage->width));
  const float w = side / set.image->width;
  const float h = side / set.image->height;
  return {
      kNoLabel, region.x + 0.5f * region.w - 0.5f * w, region.y + 0.5f * region.h - 0.5f * h, w, h,
      0};
}

int orientationOfClass(int label) {
  constexpr int kOrientations[] = {1, 2, 4, 3};
  return label >= 1 && label <= 4 ? kOrientations[label - 1] : 0;
}

FaceCandidate squareCandidate(const DetectionRow& row) {
  const float w = row.box.right - row.box.left;
  const float h = row.box.bottom - row.box.top;
  const float side = std::max(w, h);
  return {orientationOfClass(truncToInt(row.label)),
          row.box.left + (w - side) / 2,
          row.box.top + (h - side) / 2,
          side,
          side,
          row.score};
}

// Fills the stage's candidates from the window around the current region.
FaceEngineResult runStage(void* memoryHandle, ModelSet& set) {
  DetectStage& stage = *set.stage;
  listClear(set.window);
  KVD_TRY(pushCandidate(memoryHandle, set.window, windowAroundRegion(set)));
  set.window->rangeFirst = 0;
  set.window->rangeEnd = 1;

  const auto fillInput = stage.channels == 1 ? fillNetInputGray : fillNetInputColor;
  KVD_TRY(fillInput(set.image, stage.input, stage.width, stage.height, set.window, kUpright));
  listClear(stage.candidates);
  KVD_TRY(runNet(memoryHandle, stage.net, stage.input, stage.channels, stage.width, stage.height,
                 /*reshape=*/false));
  stage.outputData = blobData(stage.outputBlob);

  const auto* rows = reinterpret_cast<const DetectionRow*>(stage.outputData);
  for (int i = 0; i < stage.outputBlob->dims[0]; ++i) {
    if (rows[i].score < stage.threshold) continue;
    KVD_TRY(pushCandidate(memoryHandle, stage.candidates, squareCandidate(rows[i])));
  }
  return KVD_OK;
}

// Image pixels for each pixel of the network's input.
float inputScale(const DetectStage& stage, PixelSize region) {
  if (stage.width > region.width && stage.height > region.height) return 1;
  return region.width > region.height ? static_cast<float>(region.width) / stage.width
                                      : static_cast<float>(region.height) / stage.height;
}

FaceCandidate windowToImage(const ModelSet& set, const FaceCandidate& c) {
  const PixelSize region = regionSize(set);
  const int width = set.stage->width;
  const int height = set.stage->height;
  const float k = inputScale(*set.stage, region);
  return {
      c.label,
      set.region->x * set.image->width + k * c.x * width - 0.5f * (k * width - region.width),
      set.region->y * set.image->height + k * c.y * height - 0.5f * (k * height - region.height),
      k * c.w * width,
      k * c.h * height,
      c.score};
}

bool isLargeEnough(const ModelSet& set, const FaceCandidate& face) {
  const int side = truncToInt(std::max(face.w, face.h));
  return side != 0 &&
         static_cast<double>(regionSize(set).largerSide()) / side <= set.stage->minSizeDivisor;
}

// Fills stageFaces with the new faces of the current region.
FaceEngineResult searchRegion(void* memoryHandle, ModelSet& set) {
  listClear(set.stageFaces);
  KVD_TRY(runStage(memoryHandle, set));
  for (int i = 0; i < set.stage->candidates->count; ++i) {
    const FaceCandidate face = windowToImage(set, candidateAt(set.stage->candidates, i));
    if (overlapsKnown(set.knownFaces, &face) || !isLargeEnough(set, face)) continue;
    KVD_TRY(pushCandidate(memoryHandle, set.stageFaces, face));
  }
  return KVD_OK;
}

}  // namespace

FaceEngineResult buildModelSet(void* memoryHandle, ModelSet* set, uint32_t selector) {
  set->selector = selector;
  set->arena = createArena(0, memoryHandle);
  for (ElemList** list : {&set->stageFaces, &set->regions, &set->knownFaces, &set->window}) {
    *list = createCandidateList(set->arena, memoryHandle);
    KVD_TRY(requireAllocated(*list));
  }

  set->stages = allocZeroed<DetectStage>(memoryHandle, kBuiltinModelCount);
  KVD_TRY(requireAllocated(set->stages));
  for (int i = 0; i < kBuiltinModelCount; ++i) {
    const BuiltinModel model = builtinModel(i);
    const StagePlan& plan = kStagePlans[i];
    DetectStage& stage = set->stages[i];
    KVD_TRY(buildStage(memoryHandle, model.header, model.weights, &stage, plan.channels, plan.side,
                       plan.side));
    stage.outputBlob = netBlob(stage.net, plan.outputBlob);
    KVD_TRY(requireValid(stage.outputBlob));
    stage.minSizeDivisor = plan.minSizeDivisor;
  }
  return KVD_OK;
}

FaceEngineResult buildStage(void* memoryHandle, const float* header, const float* weights,
                            DetectStage* stage, int channels, int height, int width) {
  stage->arena = createArena(0, memoryHandle);
  stage->candidates = createCandidateList(stage->arena, memoryHandle);
  KVD_TRY(requireAllocated(stage->candidates));
  stage->threshold = kDefaultScoreThreshold;
  stage->width = width;
  stage->height = height;
  stage->channels = channels;
  stage->outputData = nullptr;
  stage->input = allocArray<float>(memoryHandle, channels * height * width);
  KVD_TRY(requireAllocated(stage->input));
  return buildNet(memoryHandle, &stage->net, header, weights, channels, width, height);
}

FaceEngineResult runDetection(void* memoryHandle, ModelSet* set, const FaceImage* image,
                              ElemList* results, const ElemList* regions,
                              const ElemList* knownFaces) {
  set->image = image;
  set->stage = &set->stages[set->selector];
  for (ElemList* list : {results, set->regions, set->knownFaces}) listClear(list);
  KVD_TRY(appendScaled(memoryHandle, regions, set->regions, image->width, image->height));
  KVD_TRY(appendScaled(memoryHandle, knownFaces, set->knownFaces, 1, 1));
  if (set->regions->count == 0) {
    KVD_TRY(pushCandidate(memoryHandle, set->regions, {kNoLabel, 0, 0, 1, 1, 0}));
  }

  for (int i = 0; i < set->regions->count; ++i) {
    set->region = &candidateAt(set->regions, i);
    KVD_TRY(searchRegion(memoryHandle, *set));
    KVD_TRY(appendScaled(memoryHandle, set->stageFaces, results, 1, 1));
  }
  KVD_TRY(suppressOverlaps(memoryHandle, results, 0.5f, kBothOverlaps, kByScore, 0));
  return suppressOverlaps(memoryHandle, results, 0.7f, kBothOverlaps, kByArea, 0);
}

void freeModelSet(void* memoryHandle, ModelSet* set) {
  destroyArena(&set->arena, memoryHandle);
  for (int i = 0; set->stages && i < kBuiltinModelCount; ++i) {
    DetectStage& stage = set->stages[i];
    freeNet(memoryHandle, stage.net);
    freeBlock(memoryHandle, stage.input);
    destroyArena(&stage.arena, memoryHandle);
  }
  freeBlock(memoryHandle, set->stages);
  *set = {};
}

}  // namespace face_engine
