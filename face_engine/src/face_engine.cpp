/*
 * Implements the public calls that create, use, tune and destroy a face engine. Creation stores
 * each part in a zeroed engine as it is built, so a failure at any step is undone by the ordinary
 * destruction. A detection copies the caller's rectangles into the engine's lists, runs the models
 * and writes the answer into the engine's own result, which the next detection overwrites. The
 * memory handle is not kept, so calls that allocate or free need it again.
 */
#include "face_engine.h"

#include <initializer_list>

#include "builtin_models.h"
#include "engine_memory.h"
#include "net_input.h"
#include "pipeline.h"

struct FaceEngine {
  uint32_t selector;  // as given at creation; `models` has the current one
  int maxFaces;
  FaceResult* result;
  face_engine::ElemList* knownFaces;
  face_engine::ElemList* regions;
  face_engine::ElemList* results;
  face_engine::MemArena* arena;
  face_engine::ModelSet* models;
};

namespace face_engine {
namespace {

// The three arrays of a FaceResult share one block, which starts with the orientations.
FaceEngineResult buildResult(void* memoryHandle, FaceEngine& engine) {
  struct RoomForOneFace {
    int32_t orientation;
    FaceRect rect;
    float score;
  };
  engine.result = allocZeroed<FaceResult>(memoryHandle);
  KVD_TRY(requireAllocated(engine.result));
  // A struct is at least as large as its members together, so maxFaces of them hold the three
  // arrays. With 16-byte rectangles and maxFaces 10, the rectangles start at byte 40 and the
  // scores at byte 200 of 240.
  void* block = allocZeroed<RoomForOneFace>(memoryHandle, engine.maxFaces);
  KVD_TRY(requireAllocated(block));

  FaceResult& result = *engine.result;
  result.orientations = static_cast<int32_t*>(block);
  result.rects = reinterpret_cast<FaceRect*>(result.orientations + engine.maxFaces);
  result.scores = reinterpret_cast<float*>(result.rects + engine.maxFaces);
  return KVD_OK;
}

FaceEngineResult buildEngine(void* memoryHandle, FaceEngine& engine) {
  // A null arena needs no test of its own: the first list then comes back null and ends the build.
  engine.arena = createArena(0, memoryHandle);
  for (ElemList** list : {&engine.knownFaces, &engine.regions, &engine.results}) {
    *list = createCandidateList(engine.arena, memoryHandle);
    KVD_TRY(requireAllocated(*list));
  }
  engine.models = allocZeroed<ModelSet>(memoryHandle);
  KVD_TRY(requireAllocated(engine.models));
  // The set is already stored in the engine, so a half-built one still reaches freeModelSet.
  KVD_TRY(buildModelSet(memoryHandle, engine.models, engine.selector));
  return buildResult(memoryHandle, engine);
}

FaceEngineResult findFaces(void* memoryHandle, FaceEngine& engine, const FaceImage* image,
                           const FaceRectList* regions, const FaceRectList* knownFaces) {
  KVD_TRY(toCandidateList(memoryHandle, knownFaces, engine.knownFaces));
  KVD_TRY(toCandidateList(memoryHandle, regions, engine.regions));
  return runDetection(memoryHandle, engine.models, image, engine.results, engine.regions,
                      engine.knownFaces);
}

bool isSelector(uint32_t selector) { return selector < kBuiltinModelCount; }

bool isAcceptable(const FaceImage* image) {
  return image && isReadable(*image) && image->width >= KVD_MIN_IMAGE_SIDE &&
         image->height >= KVD_MIN_IMAGE_SIDE;
}

bool isAcceptable(const FaceRectList* list) {
  // A list without entries passes even if its `rects` is null, as toCandidateList then reads none.
  return !list || list->count <= 0 || (list->count <= KVD_MAX_LIST_LENGTH && list->rects);
}

}  // namespace
}  // namespace face_engine

using namespace face_engine;

// A refused argument or a failed first allocation leaves `*out` untouched; a later failure sets it
// to null.
FaceEngineResult KVD_InitialFaceEngine(void* memoryHandle, FaceEngine** out, int32_t /*reserved*/,
                                       uint32_t selector, int32_t maxFaces) {
  KVD_TRY(requireValid(isSelector(selector) && out && maxFaces >= 1));
  auto* engine = allocZeroed<FaceEngine>(memoryHandle);
  KVD_TRY(requireAllocated(engine));
  engine->selector = selector;
  engine->maxFaces = maxFaces;

  const FaceEngineResult result = buildEngine(memoryHandle, *engine);
  if (result != KVD_OK) {
    KVD_UninitialFaceEngine(memoryHandle, engine);
    engine = nullptr;
  }
  *out = engine;
  return result;
}

void KVD_UninitialFaceEngine(void* memoryHandle, FaceEngine* handle) {
  if (!handle) return;
  // The three lists go with the arena. Below, what an object points to is released before the
  // object itself, or the pointer to it would be lost.
  destroyArena(&handle->arena, memoryHandle);
  if (handle->models) freeModelSet(memoryHandle, handle->models);
  freeBlock(memoryHandle, handle->models);
  if (handle->result) freeBlock(memoryHandle, handle->result->orientations);
  freeBlock(memoryHandle, handle->result);
  freeBlock(memoryHandle, handle);
}

FaceEngineResult KVD_StillImageFaceDetection(void* memoryHandle, FaceEngine* handle, uint32_t mode,
                                             const FaceImage* image, FaceResult** out,
                                             const FaceRectList* regions,
                                             const FaceRectList* knownFaces) {
  KVD_TRY(requireValid(handle && out && mode <= KVD_MODE_ALL_ORIENTATIONS && isAcceptable(image) &&
                       isAcceptable(knownFaces) && isAcceptable(regions)));

  // The last answer stays whole until the end: a caller may have passed it as one of the lists.
  const FaceEngineResult result = findFaces(memoryHandle, *handle, image, regions, knownFaces);
  // A failure still hands out the result, so the list is emptied to make it report no faces.
  if (result != KVD_OK) listClear(handle->results);
  fillFaceResult(handle->results, mode, handle->maxFaces, handle->result);
  *out = handle->result;
  return result;
}

FaceEngineResult KVD_SetModel(FaceEngine* handle, uint32_t selector) {
  KVD_TRY(requireValid(handle && isSelector(selector)));
  // Only the choice changes; thresholds set earlier stay with the stages of their own models.
  handle->models->selector = selector;
  return KVD_OK;
}

FaceEngineResult KVD_SetScoreThreshold(FaceEngine* handle, uint32_t selector, float threshold) {
  // The comparison is false for NaN, so that is refused too.
  KVD_TRY(requireValid(handle && isSelector(selector) && threshold >= 0));
  handle->models->stages[selector].threshold = threshold;
  return KVD_OK;
}

const FaceEngineVersion* KVD_GetVersion() {
  static constexpr FaceEngineVersion kVersion = {
      1, 0, 0, 1, "Tolvane_FaceDetection_1.0.0.1", "12/26/2026", "Tolvane face detection", nullptr};
  return &kVersion;
}

int32_t orientationOrder(uint32_t* state, uint32_t mode) {
  constexpr uint32_t kOrientationCount = 4;
  constexpr int32_t kOrders[][kOrientationCount] = {
      {3, 1, 4, 2}, {1, 2, 3, 4}, {4, 2, 3, 1}, {2, 1, 4, 3}, {1, 2, 3, 4}};
  if (!state || mode > KVD_MODE_ALL_ORIENTATIONS) return -1;
  // A single orientation uses up the sequence at once. Further calls give the same value, so a
  // caller must watch the state instead of waiting for -1.
  if (mode < KVD_MODE_FIRST_ORIENTATION) {
    *state = kOrientationCount;
    return static_cast<int32_t>(mode) + 1;
  }
  // The state is only read here, so the caller must advance it: in the first row 0, 1, 2, 3 give
  // 3, 1, 4, 2, and 4 gives -1.
  return *state < kOrientationCount ? kOrders[mode - KVD_MODE_FIRST_ORIENTATION][*state] : -1;
}
