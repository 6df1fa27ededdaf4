/*
 * Exercises the lists that live in an arena, the suppression of overlapping boxes built on them,
 * and the conversion of a list into face results. The test memory counts allocations, and setting
 * failAt to the current count refuses the next one, which is how the tests reach the out-of-memory
 * paths. After such a refusal a list must still be usable and hold its old elements.
 */
#include <gmock/gmock.h>

#include "candidate_list.h"

namespace face_engine::test {
namespace {

using testing::ElementsAre;

TEST(ElemList, ListsThatShareAnArenaKeepTheirElementsAndReuseTheirChunks) {
  CandidateList a;
  ElemList* b = createCandidateList(a.arena, &a.memory);
  EXPECT_EQ(b->perChunk, 42);
  // Pushing to both lists in turn mixes their chunks in the arena, so a list that ran into its
  // neighbour would show up as a wrong label.
  const auto refill = [&] {
    listClear(a.list);
    listClear(b);
    for (int i = 0; i < 1000; ++i) {
      ASSERT_EQ(pushCandidate(&a.memory, a.list, {i, 0, 0, 0, 0, 0}), KVD_OK);
      if (i % 5 == 0) pushCandidate(&a.memory, b, {-i, 0, 0, 0, 0, 0});
    }
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(candidateAt(a.list, i).label, i);
    for (int i = 0; i < 200; ++i) ASSERT_EQ(candidateAt(b, i).label, -5 * i);
  };
  refill();
  // If cleared lists did not reuse their chunks, the next free byte would move on with the later
  // refills.
  const char* mark = arenaNextByte(*a.arena);
  refill();
  refill();
  EXPECT_EQ(arenaNextByte(*a.arena), mark);

  // An index may run past either end by one length: with 200 elements, -1 means 199 and 200 means
  // 0, while 400 and -201 are out of range.
  EXPECT_EQ(listAt(b, -1), listAt(b, 199));
  EXPECT_EQ(listAt(b, 200), listAt(b, 0));
  EXPECT_EQ(listAt(b, 400), nullptr);
  EXPECT_EQ(listAt(b, -201), nullptr);
}

TEST(ElemList, FillsItsBlockAndSurvivesTheRefusalOfAnother) {
  CandidateList c;
  c.memory.failAt = c.memory.allocations;
  while (listPush(c.list, nullptr, &c.memory)) continue;
  EXPECT_EQ(c.list->count, sizeof(void*) == 4 ? 332 : 331);
  // The elements sit in a single chunk that links to itself, since no other list took space behind
  // it.
  EXPECT_EQ(c.list->ring->next, c.list->ring);
  EXPECT_NE(listPush(c.list, nullptr, &c.memory), nullptr);
}

TEST(MemArena, RefusesWhatABlockCannotHold) {
  MemArena* arena = createArena(100, nullptr);
  // The size is rounded up to a multiple of 8, and two pointers of each block are not available as
  // storage.
  EXPECT_EQ(arena->blockSize, 104);
  const int storage = 104 - 2 * sizeof(void*);
  EXPECT_EQ(arenaAlloc(arena, storage + 1, nullptr), nullptr);
  EXPECT_NE(arenaAlloc(arena, storage, nullptr), nullptr);
  EXPECT_EQ(createList(63, 24, arena, nullptr), nullptr);
  EXPECT_EQ(createList(64, 0, arena, nullptr), nullptr);
  EXPECT_EQ(createList(64, 100, arena, nullptr), nullptr);
  destroyArena(&arena, nullptr);
  EXPECT_EQ(arena, nullptr);
}

TEST(Suppression, KeepsTheBestOfOverlappingBoxes) {
  // 2 lies inside 1; 3 shares half of 1, and only touches 4; 5 has no area.
  const std::vector<FaceCandidate> boxes = {{1, 0, 0, 10, 10, 0.8f},
                                            {2, 0, 0, 4, 4, 0.9f},
                                            {3, 5, 0, 10, 11, 0.7f},
                                            {4, 15, 0, 9, 9, 0.6f},
                                            {5, 1, 1, 0, 0, 0.95f}};
  // A cap of 0 means no limit. By area with kOverSmaller, box 3 comes first and shares 50 of box
  // 1's 100, and that overlap of exactly 0.5 is enough to remove box 1. With kOverUnion the same
  // pair gives 50 / 160 = 0.31, just above 0.3. Box 5 neither removes others nor is removed.
  const auto survivors = [&](float threshold, OverlapMode mode, SortKey key, int cap) {
    CandidateList c(boxes);
    EXPECT_EQ(suppressOverlaps(&c.memory, c.list, threshold, mode, key, cap), KVD_OK);
    return c.labels();
  };
  EXPECT_THAT(survivors(0.5f, kBothOverlaps, kByScore, 0), ElementsAre(5, 2, 3, 4));
  EXPECT_THAT(survivors(0.5f, kOverSmaller, kByArea, 0), ElementsAre(3, 4, 2, 5));
  EXPECT_THAT(survivors(0.7f, kBothOverlaps, kByArea, 0), ElementsAre(3, 1, 4, 5));
  EXPECT_THAT(survivors(0.3f, kOverUnion, kByScore, 0), ElementsAre(5, 2, 1, 4));
  EXPECT_THAT(survivors(0.5f, kBothOverlaps, kByScore, 2), ElementsAre(5, 2));

  CandidateList c(boxes);
  c.memory.failAt = c.memory.allocations;
  EXPECT_EQ(suppressOverlaps(&c.memory, c.list, 0.5f, kBothOverlaps, kByScore, 0),
            KVD_OUT_OF_MEMORY);
  EXPECT_THAT(c.labels(), ElementsAre(1, 2, 3, 4, 5));
}

TEST(FaceResults, ReportTheOrientationsThatTheModeAsksFor) {
  const CandidateList faces({{3, -1.9f, 2.9f, 10, 10.5f, 0.5f},
                             {1, 0, 0, 1, 1, 0},
                             {3, 0, 0, 1, 1, 0},
                             {0, 0, 0, 1, 1, 0}});
  FaceRect rects[4];
  int32_t orientations[4];
  float scores[4];
  const auto reported = [&](uint32_t mode, int maxFaces) {
    // The count starts at 9 to show that it is replaced, not added to.
    FaceResult result = {9, rects, orientations, scores};
    fillFaceResult(faces.list, mode, maxFaces, &result);
    return std::vector<int>(orientations, orientations + result.count);
  };
  EXPECT_THAT(reported(0, 4), ElementsAre(1));
  EXPECT_THAT(reported(3, 4), ElementsAre());
  EXPECT_THAT(reported(4, 4), ElementsAre(3, 3));
  EXPECT_THAT(reported(8, 4), ElementsAre(3, 1, 3, 0));
  EXPECT_THAT(reported(8, 1), ElementsAre(3));
  // The edges are added before the fraction is dropped: -1.9 + 10 = 8.1 gives 8, where -1 + 10
  // would give 9. This reads what the last call wrote.
  EXPECT_THAT(rects[0], testing::FieldsAre(-1, 2, 8, 13));
  EXPECT_EQ(scores[0], 0.5f);
}

}  // namespace
}  // namespace face_engine::test
