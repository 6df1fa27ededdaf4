/*
 * Converts, compares, thins out and reports the engine's boxes. The caller's rectangles become
 * candidates with a corner and a size, and one overlap test serves both the comparison with known
 * faces and the removal of duplicates. That removal works on a sorted flat copy and then refills
 * the list. Reporting takes faces in list order, so the order decides which ones fit into a short
 * result.
 */
#include "face_candidate.h"

#include <algorithm>

#include "engine_memory.h"
#include "numeric.h"

namespace face_engine {
namespace {

float areaOf(const FaceCandidate& box) { return box.w * box.h; }
float scoreOf(const FaceCandidate& box) { return box.score; }

// Subtracts in 64 bits, since two edges may lie further apart than an int32_t can hold.
float distance(int32_t from, int32_t to) { return static_cast<float>(int64_t{to} - from); }

bool overlapReaches(const FaceCandidate& a, const FaceCandidate& b, OverlapMode mode,
                    float threshold) {
  float iou, ios;
  boxOverlap(&a, &b, &iou, &ios, mode);
  // The measure that `mode` leaves out is 0, so it cannot reach a positive threshold.
  return iou >= threshold || ios >= threshold;
}

}  // namespace

ElemList* createCandidateList(MemArena* arena, void* memoryHandle) {
  return createList(kListHeaderBytes, sizeof(FaceCandidate), arena, memoryHandle);
}

FaceEngineResult pushCandidate(void* memoryHandle, ElemList* list, const FaceCandidate& candidate) {
  return requireAllocated(listPush(list, &candidate, memoryHandle));
}

// A failed push leaves `dst` with the boxes copied so far.
FaceEngineResult toCandidateList(void* memoryHandle, const FaceRectList* src, ElemList* dst) {
  listClear(dst);
  for (int i = 0; src && i < src->count; ++i) {
    const FaceRect& rect = src->rects[i];
    const FaceCandidate box = {src->labels ? src->labels[i] : kNoLabel,
                               static_cast<float>(rect.left),
                               static_cast<float>(rect.top),
                               distance(rect.left, rect.right),
                               distance(rect.top, rect.bottom),
                               0};
    KVD_TRY(pushCandidate(memoryHandle, dst, box));
  }
  return KVD_OK;
}

// `src` and `dst` must be different lists, because the loop reads the source's count again after
// each push. The divisors must not be 0.
FaceEngineResult appendScaled(void* memoryHandle, const ElemList* src, ElemList* dst, int sx,
                              int sy) {
  for (int i = 0; src && i < src->count; ++i) {
    const FaceCandidate& c = candidateAt(src, i);
    KVD_TRY(pushCandidate(memoryHandle, dst,
                          {c.label, c.x / sx, c.y / sy, c.w / sx, c.h / sy, c.score}));
  }
  return KVD_OK;
}

void boxOverlap(const FaceCandidate* a, const FaceCandidate* b, float* iou, float* ios,
                OverlapMode mode) {
  const float width = std::min(a->x + a->w, b->x + b->w) - std::max(a->x, b->x);
  const float height = std::min(a->y + a->h, b->y + b->h) - std::max(a->y, b->y);
  // Each side is clamped before the product, or two negative ones would give a positive area. Two
  // 10 x 10 boxes shifted by 5 in x share 50: that is 50 / 150 over the union and 50 / 100 over
  // the smaller.
  const float shared = std::max(0.0f, width) * std::max(0.0f, height);
  *iou = mode == kOverSmaller ? 0 : shared / (areaOf(*a) + areaOf(*b) - shared);
  *ios = mode == kOverUnion ? 0 : shared / std::min(areaOf(*a), areaOf(*b));
}

bool overlapsKnown(const ElemList* known, const FaceCandidate* c) {
  for (int i = 0; i < known->count; ++i) {
    if (overlapReaches(candidateAt(known, i), *c, kBothOverlaps, 0.5f)) return true;
  }
  return false;
}

void sortCandidates(FaceCandidate* array, int first, int last, SortKey sortKey) {
  sortDecreasing(array, first, last, sortKey == kByArea ? areaOf : scoreOf);
}

FaceEngineResult suppressOverlaps(void* memoryHandle, ElemList* list, float threshold,
                                  OverlapMode mode, SortKey sortKey, int cap) {
  const int count = list->count;
  if (count == 0) return KVD_OK;
  auto* boxes = allocArray<FaceCandidate>(memoryHandle, count);
  KVD_TRY(requireAllocated(boxes));
  for (int i = 0; i < count; ++i) boxes[i] = candidateAt(list, i);
  sortCandidates(boxes, 0, count - 1, sortKey);

  // The survivors gather at the front.
  int kept = 0;
  // A box is compared with the survivors only, so one that was itself dropped hides nothing.
  for (int i = 0; i < count && (cap < 1 || kept < cap); ++i) {
    const auto hides = [&](const FaceCandidate& earlier) {
      return overlapReaches(earlier, boxes[i], mode, threshold);
    };
    // `kept` never exceeds i, so the copy overwrites no box that is still to be tested.
    if (std::none_of(boxes, boxes + kept, hides)) boxes[kept++] = boxes[i];
  }

  // The list keeps its chunks, so these pushes cannot fail.
  listClear(list);
  for (int i = 0; i < kept; ++i) listPush(list, &boxes[i], memoryHandle);
  KorMemFree(memoryHandle, boxes);
  return KVD_OK;
}

void fillFaceResult(const ElemList* faces, uint32_t mode, int maxFaces, FaceResult* result) {
  result->count = 0;
  if (faces->count == 0) return;
  // A mode below KVD_MODE_FIRST_ORIENTATION wants the label mode + 1. Otherwise the first face
  // sets the label, which the mode for all orientations ignores.
  const int wanted =
      mode < KVD_MODE_FIRST_ORIENTATION ? static_cast<int>(mode) + 1 : candidateAt(faces, 0).label;

  for (int i = 0; i < faces->count && result->count < maxFaces; ++i) {
    const FaceCandidate& face = candidateAt(faces, i);
    if (mode != KVD_MODE_ALL_ORIENTATIONS && face.label != wanted) continue;
    const int entry = result->count++;
    // The far edges are added up before truncation: x 10.6 and w 5.6 end at 16, not at 15.
    result->rects[entry] = {truncToInt(face.x), truncToInt(face.y), truncToInt(face.x + face.w),
                            truncToInt(face.y + face.h)};
    result->orientations[entry] = face.label;
    result->scores[entry] = face.score;
  }
}

}  // namespace face_engine
