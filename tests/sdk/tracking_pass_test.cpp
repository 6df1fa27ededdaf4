// MotEngine's pass, over scripted engines and a scripted face engine.
#include <gmock/gmock.h>

#include "apiutils.h"
#include "face_engine.h"
#include "scripted_engine.h"
#include "support/caller.h"
#include "support/captured_log.h"

namespace {

std::optional<FaceRect>
    faceInCrop;  // in the 128 x 128 crop, of which the target is the middle half
int detections = 0;

}  // namespace

FaceEngineResult KVD_InitialFaceEngine(void* /*memoryHandle*/, FaceEngine** /*out*/,
                                       int32_t /*reserved*/, uint32_t /*selector*/,
                                       int32_t /*maxFaces*/) {
  return KVD_OK;
}

void KVD_UninitialFaceEngine(void* /*memoryHandle*/, FaceEngine* /*handle*/) {}

FaceEngineResult KVD_StillImageFaceDetection(void* /*memoryHandle*/, FaceEngine* /*handle*/,
                                             uint32_t /*mode*/, const FaceImage* /*image*/,
                                             FaceResult** out, const FaceRectList* /*regions*/,
                                             const FaceRectList* /*knownFaces*/) {
  static FaceResult result;
  result = {faceInCrop ? 1 : 0, faceInCrop ? &*faceInCrop : nullptr, nullptr, nullptr};
  *out = &result;
  ++detections;
  return KVD_OK;
}

namespace tolvane {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

const cv::Rect kPlaces[] = {{40, 40, 64, 64}, {200, 40, 64, 64}, {40, 150, 64, 64}};
const cv::Rect kFreePlace(200, 150, 64, 64);

class TrackingPass : public testing::Test {
 protected:
  static inline std::vector<test::ScriptedEngine*> engines;

  static std::unique_ptr<BaseEngine> makeEngine(int /*id*/) {
    auto engine = std::make_unique<test::ScriptedEngine>();
    engines.push_back(engine.get());
    return engine;
  }

  void start(int targets) {
    engines.clear();
    faceInCrop.reset();
    detections = 0;
    tracker.emplace(nullptr, 0, targets, makeEngine);
    tracker->initialize(320, 240);
    for (int i = 0; i < targets; ++i) {
      tracker->set(test::toTrackingRect(kPlaces[i]), i);
      engines[i]->next = kPlaces[i];
    }
    play(2);
  }

  ResultCode play(int frames = 1) {
    ResultCode code = QUIL_OK;
    for (int i = 0; i < frames; ++i) {
      tracker->track(&frame.record(), results);
      code = takeResult();
    }
    return code;
  }

  void startWithFaces(int targets) {
    start(targets);
    faceInCrop = {32, 32, 96, 96};
    play(60);
  }

  cv::Rect box(int index) const { return toRect(results[index]); }

  test::CapturedLog log;
  test::CameraFrame frame{test::Scene({320, 240}).draw()};
  std::optional<MotEngine> tracker;
  TrackingRect results[QUIL_MAX_TARGETS] = {};
};

TEST_F(TrackingPass, RunsLostTargetsLastAndKeepsThemAwayFromHeldOnes) {
  start(3);
  engines[0]->next = engines[1]->next = std::nullopt;
  EXPECT_EQ(play(), QUIL_OK);
  EXPECT_EQ(box(0), cv::Rect());

  int firstPicks = 0;
  for (int i = 0; i < 40; ++i) {
    play();
    EXPECT_LT(engines[2]->stepNumber, std::min(engines[0]->stepNumber, engines[1]->stepNumber));
    firstPicks += engines[0]->stepNumber < engines[1]->stepNumber;
  }
  EXPECT_NEAR(firstPicks, 20, 10);

  // A held target that is missed still keeps the place that the caller passed back.
  engines[2]->next.reset();
  EXPECT_EQ(play(), QUIL_OPERATION_FAILED);
  EXPECT_THAT(engines[0]->avoidRects, ElementsAre(cv::Rect2d(kPlaces[2])));
}

TEST_F(TrackingPass, GivesAContestedObjectToTheBetterClaim) {
  const struct {
    const char* name;
    cv::Rect second;
    double scores[2];
    double colours[2];  // 0: not a face
    bool secondWasLost;
    int loser;
  } cases[] = {
      {"higher score", kPlaces[0], {0.3, 0.4}, {}, false, 0},
      {"equal scores", kPlaces[0], {0.3, 0.3}, {}, false, 1},
      {"held beats found again", kPlaces[0], {0.1, 0.9}, {}, true, 1},
      {"little overlap", kPlaces[0] + cv::Point(40, 0), {0.3, 0.4}, {}, false, -1},
      {"close faces by colour", kPlaces[0], {0.5, 0.4}, {0.8, 0.9}, false, 0},
      {"distant faces by score", kPlaces[0], {0.9, 0.4}, {0.8, 0.9}, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    start(2);
    if (c.secondWasLost) tracker->updateEmpty(1);
    engines[1]->next = c.second;
    for (int i = 0; i < 2; ++i) {
      engines[i]->score = c.scores[i];
      engines[i]->colourScore = c.colours[i];
      engines[i]->faceRetrained = c.colours[i] > 0;
    }
    play();
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(box(i).empty(), i == c.loser);
      EXPECT_EQ(engines[i]->trackState > 0, i == c.loser);
    }
  }
}

TEST_F(TrackingPass, ZerosItsResultsOnlyForAFrameThatCouldBeRead) {
  start(1);
  FrameBuffer bad = frame.record();
  bad.pitch[0] = 1;
  tracker->track(&bad, results);
  EXPECT_EQ(tcv::takeErrorCode(), tcv::kBadStep);
  EXPECT_EQ(box(0), kPlaces[0]);

  bad = frame.record();
  bad.height = 200;
  tracker->track(&bad, results);
  EXPECT_EQ(tcv::takeErrorCode(), tcv::kUnmatchedSizes);
  EXPECT_EQ(box(0), cv::Rect());
}

TEST_F(TrackingPass, ChangesNothingOnAFrameThatItRefuses) {
  // What each frame gives: the results, the order in which the lost targets were looked for, and
  // how often the held one was re-taught on a face, as the face checks take the targets in turn.
  const auto run = [&](bool refuseOne) {
    start(3);
    faceInCrop = {32, 32, 96, 96};
    engines[1]->next = engines[2]->next = std::nullopt;
    std::vector<std::vector<int>> frames;
    for (int age = 2; age < 30; ++age) {
      if (refuseOne && age == 13) {  // a frame that the schedule would check
        FrameBuffer bad = frame.record();
        bad.height = 200;
        tracker->track(&bad, results);
        EXPECT_EQ(tcv::takeErrorCode(), tcv::kUnmatchedSizes);
      }
      play();
      frames.push_back({box(0).x, box(0).y, box(0).width, box(0).height, box(1).width, box(2).width,
                        engines[1]->stepNumber < engines[2]->stepNumber,
                        static_cast<int>(engines[0]->taught.size())});
    }
    return frames;
  };
  EXPECT_EQ(run(true), run(false));
}

TEST_F(TrackingPass, HasAtMostOnePrimaryTarget) {
  start(2);
  for (const int index : {1, 7, 0}) {
    tracker->setProperty(QUIL_PROPERTY_PRIMARY_INDEX, index);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(engines[i]->primary, i == index);
  }
}

TEST_F(TrackingPass, ScalesOnlyWhatItReports) {
  start(1);
  engines[0]->next = {10, 10, 21, 10};
  tracker->setRoiSizeRate(2.5);
  play();
  EXPECT_EQ(box(0), cv::Rect(20 - 26, 15 - 12, 53, 25));
  EXPECT_NEAR(engines[0]->currentRect.width, 21, 1e-9);

  // Scaled to less than a pixel, a side keeps one: an empty result would say that it is lost.
  for (const double rate : {0.04, 0.0}) {
    tracker->setRoiSizeRate(rate);
    play();
    EXPECT_EQ(box(0), cv::Rect(20, 15, 1, 1)) << rate;
  }
}

TEST_F(TrackingPass, LinksAndReteachesAFaceOnItsSchedule) {
  start(1);
  faceInCrop = {40, 32, 104, 96};
  std::vector<int> checkedAt;
  for (int age = 2; age < 80; ++age) {
    const int before = detections;
    play();
    if (detections > before) checkedAt.push_back(age);
    EXPECT_EQ(box(0), kPlaces[0] + cv::Point(detections > before ? 2 : 0, 0));
    EXPECT_EQ(engines[0]->faceRetrained, age >= 13);
  }
  EXPECT_THAT(checkedAt,
              ElementsAre(13, 16, 19, 22, 25, 28, 31, 34, 37, 40, 43, 46, 49, 52, 55, 58));
  EXPECT_THAT(engines[0]->taught, testing::Each(cv::Rect2d(42, 40, 64, 64)));
  EXPECT_EQ(engines[0]->taught.size(), checkedAt.size());
}

// A re-teach that would leave the result without area, or where the engine does not take it, is not
// made: the result and the engine stay where the engine found the target.
TEST_F(TrackingPass, ReteachesOnAFaceOnlyWhereTheEngineCanFollow) {
  const struct {
    const char* name;
    cv::Rect2d found;
    FaceRect face;
    cv::Rect reported;
  } cases[] = {
      {"a blend without area", {42, 40, 1.3, 60}, {32, 32, 96, 96}, {42, 40, 1, 60}},
      {"a blend partly off the frame", {300, 40, 32, 32}, {75, 32, 128, 96}, {300, 40, 32, 32}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    start(1);
    engines[0]->next = c.found;
    faceInCrop = c.face;
    for (int age = 2; age <= 16; ++age) {
      EXPECT_EQ(play(), QUIL_OK);
      EXPECT_EQ(box(0), c.reported) << "at age " << age;
    }
    EXPECT_EQ(detections, 2);  // at the ages 13 and 16
    EXPECT_LE(engines[0]->trackState, -15);
    EXPECT_EQ(engines[0]->faceRetrained, 0);
    EXPECT_THAT(engines[0]->taught, IsEmpty());
  }
}

TEST_F(TrackingPass, TakesALostFaceBackOnlyWhereThereIsAFace) {
  startWithFaces(1);
  const auto face = std::exchange(faceInCrop, std::nullopt);
  EXPECT_EQ(play(), QUIL_OK);  // while it is held, it need not show its face
  tracker->updateEmpty(0);
  EXPECT_EQ(play(3), QUIL_OPERATION_FAILED);
  EXPECT_EQ(engines[0]->trackState, 4);
  faceInCrop = face;
  EXPECT_EQ(play(), QUIL_OK);

  // A new target on the same index is not a face until one is seen.
  faceInCrop.reset();
  tracker->set(test::toTrackingRect(kPlaces[0]), 0);
  play(20);
  tracker->updateEmpty(0);
  EXPECT_EQ(play(), QUIL_OK);
}

TEST_F(TrackingPass, TellsLostFacesApartByWhatIsBelowThem) {
  for (const double othersScore : {0.4, 0.6}) {
    startWithFaces(2);
    engines[0]->next = engines[1]->next = std::nullopt;
    play();
    engines[0]->next = kFreePlace;
    engines[0]->belowScore = 0.5;
    engines[1]->belowScore = othersScore;
    play();
    EXPECT_EQ(box(0), othersScore < 0.5 ? kFreePlace : cv::Rect());
  }
}

TEST_F(TrackingPass, DropsAFaceFoundAgainOnlyWhenItsOwnCheckFails) {
  for (const bool faceShown : {true, false}) {
    SCOPED_TRACE(faceShown ? "face shown" : "no face");
    startWithFaces(2);
    ASSERT_EQ(engines[0]->faceRetrained + engines[1]->faceRetrained, 2);
    engines[0]->next = engines[1]->next = std::nullopt;
    play();
    engines[0]->next = kPlaces[0];
    engines[1]->next = kPlaces[1];
    if (!faceShown) faceInCrop.reset();
    const int before = detections;
    play();
    EXPECT_EQ(detections, before + 1);  // only the last one found again is looked at
    EXPECT_EQ(box(0), kPlaces[0]);
    EXPECT_EQ(box(1), faceShown ? kPlaces[1] : cv::Rect());
  }
}

TEST_F(TrackingPass, WorksWithoutEnginesForAnUnknownId) {
  tracker.emplace(nullptr, 9, 2);
  EXPECT_EQ(takeResult(), QUIL_INVALID_ARGUMENT);
  log.take();
  tracker->set(test::toTrackingRect(kPlaces[0]), 0);
  tracker->setProperty(99, 1);
  EXPECT_EQ(play(), QUIL_OK);
  EXPECT_THAT(log.take(), IsEmpty());
}

TEST_F(TrackingPass, LetsNoExceptionOut) {
  runGuarded(nullptr, [] { cv::Mat(1, 1, CV_8U).row(2); });
  EXPECT_EQ(tcv::takeErrorCode(), tcv::kInternalError);
  runGuarded(nullptr, [] { throw std::bad_alloc(); });
  EXPECT_EQ(takeResult(), QUIL_OUT_OF_MEMORY);
}

TEST(ResultCode, FollowsTheErrorCode) {
  const std::pair<int, ResultCode> cases[] = {
      {-1001, 1},     {-1000, 5},     {-997, 2},      {-996, 5}, {-984, 3}, {-974, 2},
      {-970, 0x1001}, {-969, 0x1000}, {-968, 0x1008}, {-965, 3}, {-964, 5}, {-963, 1}};
  for (const auto& [code, result] : cases) EXPECT_EQ(getResultCode(code), result) << code;
}

}  // namespace
}  // namespace tolvane
