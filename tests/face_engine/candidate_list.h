// A list of face candidates that owns its arena.
#pragma once

#include <vector>

#include "face_candidate.h"
#include "support/counting_memory.h"

namespace face_engine::test {

// Members are built in the order they are declared: the arena needs the memory, and the list needs
// the arena. The constructor body runs when all three exist.
struct CandidateList {
  explicit CandidateList(const std::vector<FaceCandidate>& boxes = {}) {
    for (const FaceCandidate& box : boxes) pushCandidate(&memory, list, box);
    list->rangeEnd = list->count;
  }
  // A copy would hold the same arena pointer and destroy it a second time.
  CandidateList(const CandidateList&) = delete;
  CandidateList& operator=(const CandidateList&) = delete;
  // Runs before the members go, so the memory still exists when the arena is given back.
  ~CandidateList() { destroyArena(&arena, &memory); }

  std::vector<int> labels() const {
    std::vector<int> all;
    for (int i = 0; i < list->count; ++i) all.push_back(candidateAt(list, i).label);
    return all;
  }

  tolvane::test::CountingMemory memory;
  MemArena* arena = createArena(0, &memory);
  ElemList* list = createCandidateList(arena, &memory);
};

}  // namespace face_engine::test
