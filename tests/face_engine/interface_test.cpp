/*
 * Drives the public C interface through one fixture that holds an engine, a result and a counting
 * allocator. A test calls create() first and then detect(), and TearDown frees the engine and
 * checks that no byte is left. The tests cover refused arguments, extreme rectangles, the memory
 * budget and the order of orientations. Others make one allocation after another fail, to show
 * that a failed call gives back what it took and that the engine can still be used.
 */
#include <climits>
#include <cmath>
#include <vector>

#include <gmock/gmock.h>

#include "face_engine.h"
#include "kernels/support.h"
#include "support/counting_memory.h"
#include "support/drawn_face.h"

namespace {

using testing::ElementsAre;
using tolvane::test::CountingMemory;

class FaceEngineInterface : public testing::Test {
 protected:
  void TearDown() override {
    // The tests do not free `result` themselves. The zero check after this shows that its memory
    // goes with the engine.
    KVD_UninitialFaceEngine(&memory, engine);
    EXPECT_EQ(memory.bytes, 0u);
  }

  FaceEngineResult create(uint32_t selector = 0, int maxFaces = 4) {
    return KVD_InitialFaceEngine(&memory, &engine, 0, selector, maxFaces);
  }

  FaceImage imageOf(uint32_t format, int width = 48, int height = 48, int planeCount = 1) const {
    FaceImage image = {format, width, height, {}, {48, 48, 48}};
    // Planes past planeCount stay null, which is how the tests ask for an incomplete image. The
    // strides stay 48 whatever the width, and all planes share the same pixels.
    std::fill_n(image.planes, planeCount, pixels.data());
    return image;
  }

  FaceEngineResult detect(const FaceImage& image, uint32_t mode = 8,
                          const FaceRectList* regions = nullptr,
                          const FaceRectList* known = nullptr) {
    return KVD_StillImageFaceDetection(&memory, engine, mode, &image, &result, regions, known);
  }

  // Must stand before `gray`, whose initialiser calls imageOf() and takes the address of these
  // pixels.
  const std::vector<uint8_t> pixels = std::vector<uint8_t>(48 * 48, 100);
  const FaceImage gray = imageOf(KVD_FORMAT_GRAY);
  CountingMemory memory;
  FaceEngine* engine = nullptr;
  FaceResult* result = nullptr;
};

TEST_F(FaceEngineInterface, RefusesBadArgumentsAndChangesNothing) {
  EXPECT_EQ(create(3), KVD_INVALID_PARAMETER);
  EXPECT_EQ(create(0, 0), KVD_INVALID_PARAMETER);
  EXPECT_EQ(create(0, INT_MAX), KVD_OUT_OF_MEMORY);
  EXPECT_EQ(KVD_InitialFaceEngine(&memory, nullptr, 0, 0, 4), KVD_INVALID_PARAMETER);
  // No engine exists yet, because the calls above all failed.
  EXPECT_EQ(detect(gray), KVD_INVALID_PARAMETER);
  ASSERT_EQ(create(), KVD_OK);

  const FaceRect rects[101] = {};
  const FaceRectList tooLong = {101, rects, nullptr};
  const FaceRectList missing = {1, nullptr, nullptr};
  // Many entries lie one step past a limit: side 47 where 48 is accepted, 101 rectangles, one
  // plane for NV12, two for I420. NAN needs its own entry because every ordered comparison with it
  // is false, so a plain test for a negative threshold would let it through.
  const FaceEngineResult refusals[] = {
      detect(imageOf(0x304)),
      detect(imageOf(KVD_FORMAT_GRAY, 47, 48)),
      detect(imageOf(KVD_FORMAT_GRAY, 48, 47)),
      detect(imageOf(KVD_FORMAT_GRAY, 48, 48, 0)),
      detect(imageOf(KVD_FORMAT_NV12, 48, 48, 1)),
      detect(imageOf(KVD_FORMAT_I420, 48, 48, 2)),
      detect(gray, 9),
      detect(gray, 8, &tooLong),
      detect(gray, 8, nullptr, &tooLong),
      detect(gray, 8, &missing),
      KVD_StillImageFaceDetection(&memory, engine, 0, nullptr, &result, nullptr, nullptr),
      KVD_StillImageFaceDetection(&memory, engine, 0, &gray, nullptr, nullptr, nullptr),
      KVD_SetModel(engine, 3),
      KVD_SetModel(nullptr, 0),
      KVD_SetScoreThreshold(engine, 3, 0.5f),
      KVD_SetScoreThreshold(engine, 0, -0.1f),
      KVD_SetScoreThreshold(engine, 0, NAN),
  };
  EXPECT_THAT(refusals, testing::Each(KVD_INVALID_PARAMETER));
  EXPECT_EQ(result, nullptr);
}

TEST_F(FaceEngineInterface, RunsEveryNetworkWithinTheMemoryBudget) {
  ASSERT_EQ(create(), KVD_OK);
  // A negative count passes as an empty list even with null rectangles, while a count of 1 with
  // null is refused above.
  const FaceRectList empty = {-1, nullptr, nullptr};
  for (uint32_t selector : {0, 1, 2}) {
    ASSERT_EQ(KVD_SetModel(engine, selector), KVD_OK);
    ASSERT_EQ(KVD_SetScoreThreshold(engine, selector, 1.5f), KVD_OK);
    ASSERT_EQ(detect(gray, 8, &empty, &empty), KVD_OK);
    EXPECT_EQ(result->count, 0);
  }
  // The allocator has served creation and all three detections by now, so the peak covers the
  // whole run.
  EXPECT_LT(memory.peakBytes, 16'000'000u);
}

TEST_F(FaceEngineInterface, TakesRegionsOfAnyGeometry) {
  ASSERT_EQ(create(), KVD_OK);
  // Differences between these extremes do not fit in an int: INT_MAX - INT_MIN is 2^32 - 1. The
  // test asks that such regions be accepted, not what is found in them.
  const FaceRect rects[] = {{INT_MIN, INT_MIN, INT_MAX, INT_MAX},
                            {INT_MAX, INT_MAX, INT_MIN, INT_MIN},
                            {INT_MAX - 1, 0, INT_MAX, 0},
                            {5, 5, 5, 5}};
  const FaceRectList list = {4, rects, nullptr};
  EXPECT_EQ(detect(gray, 8, &list, &list), KVD_OK);
}

TEST_F(FaceEngineInterface, CreationFailsCleanlyAtEveryAllocation) {
  // Refuses allocation 0, then 1, and so on, with the count reset for each attempt. If creation
  // makes n allocations, the attempt with failAt == n is the first to succeed, which is what the
  // last check confirms.
  for (memory.failAt = 0; create() == KVD_OUT_OF_MEMORY; ++memory.failAt) {
    memory.allocations = 0;
    ASSERT_EQ(engine, nullptr);
    ASSERT_EQ(memory.bytes, 0u) << memory.failAt;
  }
  EXPECT_NE(engine, nullptr);
  EXPECT_EQ(memory.failAt, memory.allocations);
}

TEST_F(FaceEngineInterface, DetectionFailsCleanlyAtEveryAllocation) {
  constexpr int kSide = tolvane::test::kDrawnFaceSide;
  const std::vector<uint8_t> face = tolvane::test::drawnFace();
  const FaceImage image = {KVD_FORMAT_RGB, kSide, kSide, {face.data()}, {3 * kSide}};
  ASSERT_EQ(create(), KVD_OK);

  // Known faces hide the face for one detection only.
  const FaceRect everything = {0, 0, kSide, kSide};
  const FaceRectList known = {1, &everything, nullptr};
  ASSERT_EQ(detect(image, 8, nullptr, &known), KVD_OK);
  EXPECT_EQ(result->count, 0);

  int failures = 0;
  for (;; ++failures) {
    const size_t held = memory.bytes;
    // The allocation count keeps running here, so the index to refuse is taken relative to it.
    // Each round lets one more allocation through than the round before.
    memory.failAt = memory.allocations + failures;
    if (detect(image) != KVD_OUT_OF_MEMORY) break;
    EXPECT_EQ(result->count, 0);
    EXPECT_EQ(memory.bytes, held);
  }
  EXPECT_GT(failures, 0);
  EXPECT_EQ(memory.failAt, memory.allocations);
  EXPECT_EQ(result->count, 1);
  // failAt now equals the running count, so without this the next allocation would be refused.
  memory.failAt = -1;

  // A result begins like a list, so a C caller may pass it back as the known faces.
  ASSERT_EQ(detect(image, 8, nullptr, reinterpret_cast<const FaceRectList*>(result)), KVD_OK);
  EXPECT_EQ(result->count, 0);
}

TEST_F(FaceEngineInterface, DetectionReportsAnOperatorWithoutMemory) {
  ASSERT_EQ(create(), KVD_OK);
  for (int granted : {0, 1}) {  // the first convolution's padded input, then the first pooling's
    // The refusal lasts for one pass of the loop, so the detection after the loop has memory again
    // and must succeed with the same engine.
    const face_engine::RefusedAllocations refusal(granted, 1);
    EXPECT_EQ(detect(gray), KVD_OUT_OF_MEMORY);
  }
  EXPECT_EQ(detect(gray), KVD_OK);
}

TEST_F(FaceEngineInterface, OrientationOrderFollowsTheMode) {
  const auto order = [](uint32_t mode) {
    std::vector<int> codes;
    // The call gets the address of the loop counter and may move it. Mode 2 yields a single code,
    // so there the call itself must have pushed `state` to the end; the other modes run through
    // all five states.
    for (uint32_t state = 0; state <= 4; ++state) codes.push_back(orientationOrder(&state, mode));
    return codes;
  };
  EXPECT_THAT(order(2), ElementsAre(3));
  EXPECT_THAT(order(4), ElementsAre(3, 1, 4, 2, -1));
  EXPECT_THAT(order(6), ElementsAre(4, 2, 3, 1, -1));
  EXPECT_THAT(order(7), ElementsAre(2, 1, 4, 3, -1));
  EXPECT_THAT(order(8), ElementsAre(1, 2, 3, 4, -1));
  EXPECT_THAT(order(9), testing::Each(-1));
}

}  // namespace
