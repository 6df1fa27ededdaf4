// The one record for every box in the engine, lists of such boxes, and the removal of duplicates.
// Whatever returns a FaceEngineResult here fails only for want of memory.
#pragma once

#include "elem_list.h"
#include "face_engine.h"

namespace face_engine {

// In image pixels, or in fractions of the image or of the window, as its list's owner says.
struct FaceCandidate {
  int label;  // a face's orientation
  float x;
  float y;
  float w;
  float h;
  float score;
};

constexpr int kNoLabel = -1;

enum OverlapMode { kOverUnion = 0, kOverSmaller = 1, kBothOverlaps = 2 };
enum SortKey { kByScore = 0, kByArea = 1 };

// Null for a null arena, or without memory.
ElemList* createCandidateList(MemArena* arena, void* memoryHandle);

FaceEngineResult pushCandidate(void* memoryHandle, ElemList* list, const FaceCandidate& candidate);

inline const FaceCandidate& candidateAt(const ElemList* list, int index) {
  return *static_cast<const FaceCandidate*>(listAt(list, index));
}

// Replaces `dst` by the caller's rectangles; a null `src` has none.
FaceEngineResult toCandidateList(void* memoryHandle, const FaceRectList* src, ElemList* dst);

// Appends `src`, if any, with x and w divided by `sx` and y and h by `sy`.
FaceEngineResult appendScaled(void* memoryHandle, const ElemList* src, ElemList* dst, int sx,
                              int sy);

// The intersection over the union and over the smaller area; the one that `mode` leaves out is 0.
// A box without area gives NaN, which reaches no threshold.
void boxOverlap(const FaceCandidate* a, const FaceCandidate* b, float* iou, float* ios,
                OverlapMode mode);

// Whether either overlap with any known face is at least a half.
bool overlapsKnown(const ElemList* known, const FaceCandidate* c);

// Orders array[first..last] by decreasing key.
void sortCandidates(FaceCandidate* array, int first, int last, SortKey sortKey);

// Sorts the list and drops every candidate whose overlap with a kept earlier one reaches
// `threshold`. A positive `cap` limits the list's length. A failure leaves the list as it was.
FaceEngineResult suppressOverlaps(void* memoryHandle, ElemList* list, float threshold,
                                  OverlapMode mode, SortKey sortKey, int cap);

// Reports the first `maxFaces` of the faces whose orientation the detection mode asks for.
void fillFaceResult(const ElemList* faces, uint32_t mode, int maxFaces, FaceResult* result);

}  // namespace face_engine
