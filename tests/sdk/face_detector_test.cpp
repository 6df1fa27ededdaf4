/*
 * Checks how tracked slots are matched to faces in a frame. Each call to matchFaces searches
 * around a single slot, either the one named or, for -1, the next in turn, and moves that slot
 * onto a fitting face. A drawn face on a plain picture stands for the real thing, and an allocator
 * that can be told to fail shows what happens without an engine. The last test covers the choice
 * among several faces apart from detection.
 */
#include "face_detector.h"

#include <gmock/gmock.h>
#include <opencv2/imgproc.hpp>

#include "support/captured_log.h"
#include "support/counting_memory.h"
#include "support/drawn_face.h"
#include "tcv/core/geometry.h"
#include "wild_rects.h"

namespace tolvane::test {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;

const cv::Rect2d kFace(212, 66, 64, 84);

cv::Mat pictureWithFace() {
  std::vector<uint8_t> pixels = drawnFace();
  // The matrix only borrows the vector's pixels, so the vector has to stay alive until the face
  // has been copied into the picture.
  cv::Mat face(kDrawnFaceSide, kDrawnFaceSide, CV_8UC3, pixels.data());
  cv::cvtColor(face, face, cv::COLOR_RGB2BGR);
  // Filling the picture with the face image's corner colour avoids a visible seam around the
  // pasted square.
  cv::Mat picture(240, 320, CV_8UC3, cv::Scalar(face.at<cv::Vec3b>(0, 0)));
  // The destination view already has the requested size and type, so resize writes into the
  // picture instead of allocating a new matrix.
  cv::resize(face, picture(cv::Rect(180, 40, 128, 128)), {128, 128});
  return picture;
}

class FaceDetectorTest : public testing::Test {
 protected:
  const cv::Mat picture = pictureWithFace();
  const tcv::FourccBuffer frame{picture};
  // Declared before the detector and so destroyed after it, since the detector is handed its
  // address.
  CountingMemory memory;
  FaceDetector detector;
};

TEST_F(FaceDetectorTest, MovesTheCheckedSlotOntoItsFace) {
  detector.init(&memory, 4);
  const cv::Rect2d blank(20, 100, 70, 70);
  const cv::Rect2d beside(214, 80, 76, 70);
  tcv::Vector<TargetSlot> slots = {{blank}, {beside}};

  // The first call checks slot 0, where there is no face, and leaves both slots as they were; only
  // the second call gets to slot 1.
  EXPECT_THAT(detector.matchFaces(frame, slots, -1), ElementsAre(0, 0));
  EXPECT_EQ(slots[0].rect, blank);
  EXPECT_EQ(slots[0].faceRef, -1);
  EXPECT_EQ(slots[1].rect, beside);

  EXPECT_THAT(detector.matchFaces(frame, slots, -1), ElementsAre(0, 1));
  EXPECT_EQ(slots[1].faceRef, 1);
  // The slot began about 10.6 pixels from the face's centre, so it must have moved to pass.
  EXPECT_LT(cv::norm(tcv::centreOf(slots[1].rect) - tcv::centreOf(kFace)), 8);
  EXPECT_GT(tcv::intersectionOverUnion(slots[1].rect, kFace), 0.6);
}

TEST_F(FaceDetectorTest, TakesTheSlotsInTurnUnlessOneIsNamed) {
  for (int call = 0; call < 100; ++call) {
    ASSERT_EQ(detector.nextIndex(-1, 3), call % 3);
    // Naming a slot does not use up a turn.
    ASSERT_EQ(detector.nextIndex(2, 3), 2);
  }
  // The turn starts afresh after 100 calls; simply counting on would give 100 % 3 = 1.
  EXPECT_EQ(detector.nextIndex(-1, 3), 0);
}

TEST_F(FaceDetectorTest, WithoutAnEngineEverySearchIsAnError) {
  CapturedLog log;
  memory.failAt = 0;
  detector.init(&memory, 4);
  EXPECT_EQ(tcv::takeErrorCode(), tcv::kOperationFailed);
  EXPECT_THAT(log.take(), Contains(HasSubstr("KVD_InitialFaceEngine failed 4")));

  // The first target's region, of 10 x 10 pixels, is too small to be searched.
  tcv::Vector<TargetSlot> slots = {{{50, 50, 5, 5}}, {{50, 50, 6, 6}}};
  EXPECT_THAT(detector.matchFaces(frame, slots, 0), ElementsAre(0, 0));
  EXPECT_EQ(tcv::takeErrorCode(), tcv::kNoError);
  EXPECT_THAT(detector.matchFaces(frame, slots, 1), ElementsAre(0, 0));
  EXPECT_EQ(tcv::takeErrorCode(), tcv::kOperationFailed);
  EXPECT_THAT(log.take(), Contains(HasSubstr("KVD_StillImageFaceDetection failed 2")));
}

TEST_F(FaceDetectorTest, MatchesNothingToWildTargets) {
  detector.init(&memory, 4);
  for (const cv::Rect2d& rect : wildRects(picture.size())) {
    tcv::Vector<TargetSlot> slots = {{rect}};
    EXPECT_THAT(detector.matchFaces(frame, slots, 0), ElementsAre(0)) << rect;
    EXPECT_EQ(tcv::takeErrorCode(), tcv::kNoError) << rect;
  }
}

TEST(FittingFace, IsTheBestCentredOneIfItAlsoOverlapsTheTarget) {
  const auto choice = [](const std::vector<cv::Rect2d>& rects) {
    tcv::Vector<TargetSlot> faces;
    // Each face carries its index in the list, so the chosen one can be told from the result.
    for (const cv::Rect2d& rect : rects) faces.push_back({rect, static_cast<int>(faces.size())});
    const TargetSlot* face = fittingFace(faces, {0, 0, 100, 100});
    return face ? face->faceRef : -1;
  };
  EXPECT_EQ(choice({}), -1);
  // The last two are both 10 off centre, and the earlier one wins.
  EXPECT_EQ(choice({{20, 0, 100, 100}, {0, 10, 100, 100}, {10, 0, 100, 100}}), 1);
  // The overlap is 58 / 142, about 0.41; one pixel further it is 57 / 143, just under 0.4, and the
  // face is refused.
  EXPECT_EQ(choice({{42, 0, 100, 100}}), 0);
  EXPECT_EQ(choice({{43, 0, 100, 100}}), -1);
  // An overlap of exactly 0.4 is still enough.
  EXPECT_EQ(choice({{30, 0, 40, 100}}), 0);
  EXPECT_EQ(choice({{0, 0, 45, 100}}), -1);  // overlaps enough, but is off centre

  // A tiny face at the very centre wins the first test and fails the second.
  EXPECT_EQ(choice({{5, 0, 100, 100}, {45, 45, 10, 10}}), -1);
}

}  // namespace
}  // namespace tolvane::test
