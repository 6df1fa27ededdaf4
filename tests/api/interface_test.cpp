// What the C interface answers to good and bad arguments.
#include <climits>
#include <cmath>
#include <functional>

#include <gmock/gmock.h>

#include "support/caller.h"

namespace tolvane::test {
namespace {

// Calls the C interface with arguments at and beyond their limits and checks the result code, the
// logged text and the state left behind. Most tests go through a Caller, which owns a tracker
// handle and the array of results; the raw functions are used where an argument has to be wrong.
// Two kinds of state are involved: settings reached with a null handle, and those of one tracker.
// A mark takes effect in the next tracked frame, so the order of marking, tracking and updating
// matters.
const cv::Size kSize(320, 240);
const cv::Rect kTarget(100, 80, 48, 48);

double property(QUIL_Handle handle, int id) {
  // NAN equals nothing, so a call that reports success without writing a value still fails the
  // caller's comparison.
  double value = NAN;
  EXPECT_EQ(QUIL_GetProperty(handle, id, &value), QUIL_OK);
  return value;
}

TEST(Interface, CreatesTrackersForSupportedPreviewsOnly) {
  // The expected maximum is three quarters of the shorter side, as in 0.75 * 480 = 360. The
  // minimum is not proportional: 24 for sides of 144 and 480, 43 for 1080 and 96 for 3000. Sides
  // of 144 and 5600 are accepted, while 143 and 5601 are refused.
  const struct {
    int width, height;
    double minSize, maxSize;  // 0: refused
  } cases[] = {{640, 480, 24, 360},     {1920, 1080, 43, 810}, {4000, 3000, 96, 2250},
               {144, 5600, 24, 108},    {143, 800, 0, 0},      {200, 5601, 0, 0},
               {INT_MIN, INT_MAX, 0, 0}};
  for (const auto& c : cases) {
    QUIL_Handle handle = nullptr;
    EXPECT_EQ(QUIL_Initial(nullptr, &handle, c.width, c.height),
              c.minSize > 0 ? QUIL_OK : QUIL_INVALID_ARGUMENT);
    ASSERT_EQ(handle != nullptr, c.minSize > 0);
    if (handle) {
      EXPECT_EQ(property(handle, QUIL_PROPERTY_MIN_SIZE), c.minSize);
      EXPECT_EQ(property(handle, QUIL_PROPERTY_MAX_SIZE), c.maxSize);
    }
    // For the refused rows the handle is still null, and releasing null counts as success.
    EXPECT_EQ(QUIL_Uninitial(nullptr, handle), QUIL_OK);
  }
  EXPECT_EQ(QUIL_Initial(nullptr, nullptr, 640, 480), QUIL_INVALID_ARGUMENT);
}

TEST(Interface, WritesOneEntryForEachTarget) {
  // The number of targets asked for is clamped: -3 gives 0 and 6 gives 4.
  for (const auto& [asked, count] : {std::pair(-3, 0), std::pair(2, 2), std::pair(6, 4)}) {
    Caller caller(kSize, QUIL_ENGINE_DEFAULT, asked);
    // Fills the array with a rectangle that is not empty. Entries that the tracker writes become
    // empty, as nothing is marked, and those past its count must keep the filling.
    caller.results.fill({1, 1, 9, 9});
    EXPECT_EQ(caller.track(Scene(kSize).draw()), QUIL_OK);
    for (int i = 0; i < QUIL_MAX_TARGETS; ++i) EXPECT_EQ(caller.box(i).empty(), i < count);
  }
}

TEST(Interface, RefusesHandlesThatAreNoTracker) {
  // The temporary Caller dies at the end of this statement, so the handle kept here is already
  // released.
  QUIL_Handle released = Caller(kSize).handle();
  int other = 0;
  for (QUIL_Handle handle : {released, reinterpret_cast<QUIL_Handle>(&other)}) {
    EXPECT_EQ(QUIL_StopTrackingID2(nullptr, handle, 0), QUIL_INVALID_ARGUMENT);
    EXPECT_EQ(QUIL_Uninitial(nullptr, handle), QUIL_INVALID_ARGUMENT);
  }
  EXPECT_EQ(QUIL_SetROISizeRate(nullptr, 1), QUIL_INVALID_ARGUMENT);
}

TEST(Interface, KeepsProperties) {
  // Fractions are cut off, so 5.9 selects engine 5. The refused values below must leave that 5 in
  // place, and -1 is accepted and reads back as 2.
  EXPECT_EQ(QUIL_SetProperty(nullptr, QUIL_PROPERTY_ENGINE, 5.9), QUIL_OK);
  for (const double bad : {0.0, 6.0, -2.0, double{NAN}, double{INFINITY}}) {
    EXPECT_EQ(QUIL_SetProperty(nullptr, QUIL_PROPERTY_ENGINE, bad), QUIL_INVALID_ARGUMENT);
  }
  EXPECT_EQ(property(nullptr, QUIL_PROPERTY_ENGINE), 5);
  EXPECT_EQ(QUIL_SetProperty(nullptr, QUIL_PROPERTY_ENGINE, -1), QUIL_OK);
  EXPECT_EQ(property(nullptr, QUIL_PROPERTY_ENGINE), 2);

  Caller caller(kSize);
  const std::pair<int, bool> flags[] = {{2, true}, {3, true}, {4, true},   {5, false},
                                        {6, true}, {9, true}, {11, false}, {12, false}};
  for (const auto& [id, initial] : flags) {
    EXPECT_EQ(property(caller.handle(), id), initial) << id;
    // Each flag is flipped with an awkward value: NAN has to turn it off and 0.25 has to turn it
    // on, so the value may not simply be cut to an integer.
    QUIL_SetProperty(caller.handle(), id, initial ? NAN : 0.25);
    EXPECT_EQ(property(caller.handle(), id), !initial) << id;
  }
  EXPECT_EQ(caller.set(QUIL_PROPERTY_MIN_SIZE, 12.9), QUIL_OK);
  // Negative infinity is accepted, yet the size still reads 12 afterwards.
  EXPECT_EQ(caller.set(QUIL_PROPERTY_MIN_SIZE, -INFINITY), QUIL_OK);
  EXPECT_EQ(property(caller.handle(), QUIL_PROPERTY_MIN_SIZE), 12);
  // This temporary lives until the whole statement ends, so its handle is still valid while the
  // property is read.
  EXPECT_EQ(property(Caller(kSize, QUIL_ENGINE_LITE).handle(), QUIL_PROPERTY_SIZE_CHANGE), 0);
}

// Each bad call is made between two frames of one tracker, which must go on exactly as its twin.
TEST(Interface, BadCallsAreAnsweredAndLoggedAndChangeNothing) {
  const Scene scene(kSize);
  Caller caller(kSize);
  Caller twin(kSize);
  QUIL_Handle h = caller.handle();
  const CameraFrame good(scene.draw({{kTarget}}));
  const TrackingRect rect = toTrackingRect(kTarget);
  // The bad calls write here and not into the Caller's own results, so those stay comparable with
  // the twin's.
  TrackingRect result{};
  double value = 0;

  const auto mark = [&](TrackingRect bad) { return QUIL_SetTrackingRegion(nullptr, h, bad); };
  // Spoils a copy of the frame record, one field at a time, so that the good frame serves every
  // row.
  const auto trackWith = [&](void (*spoil)(FrameBuffer&)) {
    FrameBuffer frame = good.record();
    spoil(frame);
    return QUIL_Tracking(nullptr, h, &result, &frame);
  };
#define CALL(expression) [&] { return expression; }
  // Each row breaks one rule, often by the least amount. The rectangle (10, 10, 33, 50) is 23 wide
  // where 24 is the minimum, and (10, 10, 40, 131) is 30x121, just over four times as high as
  // wide. A pitch of 319 is one byte short of the width, while a width of 318 still fits the pitch
  // and so gets as far as the size comparison.
  const struct {
    std::function<ResultCode()> call;
    const char* logged;
    // Rows that name no code expect this one.
    ResultCode code = QUIL_INVALID_ARGUMENT;
  } cases[] = {
      {CALL(mark({})), "Invalid input rc =Rect ((0, 0), 0x0) (idx: 0)"},
      {CALL(mark({-1, 0, 50, 50})), "out of image"},
      {CALL(mark({INT_MIN, INT_MIN, INT_MAX, INT_MAX})), "out of image"},
      {CALL(mark({INT_MAX, 9, INT_MIN, 9})), "out of image"},
      {CALL(mark({10, 10, 33, 50})), "(23x40) is too small. Minimum size (24x24)"},
      {CALL(mark({90, 90, 40, 40})), "too small"},
      {CALL(mark({10, 10, 40, 131})), "disproportional"},
      {CALL(QUIL_SetTrackingRegion2(nullptr, h, rect, 1)), "Invalid tracking index 1 (maximum: 1)"},
      {CALL(QUIL_StopTrackingID2(nullptr, h, -1)), "Invalid tracking index"},
      {CALL(QUIL_Tracking(nullptr, h, &result, nullptr)), "Null frame"},
      {CALL(QUIL_Tracking(nullptr, h, nullptr, &good.record())), "Null result"},
      {CALL(trackWith([](FrameBuffer& f) { f.format = 0x303; })), "Unsupported", QUIL_UNSUPPORTED},
      {CALL(trackWith([](FrameBuffer& f) { f.plane[1] = nullptr; })), "Bad data pointer"},
      {CALL(trackWith([](FrameBuffer& f) { f.pitch[0] = 319; })), "Image step is wrong"},
      {CALL(trackWith([](FrameBuffer& f) { f.height = 0; })), "Empty frame buffer"},
      {CALL(trackWith([](FrameBuffer& f) { f.width = 318; })), "Frame size is different"},
      {CALL(QUIL_Update(h, nullptr, rect, 0.5)), "Null frame"},
      {CALL(QUIL_Update(h, &good.record(), rect, 1.0000001)), "Invalid learning rate"},
      {CALL(QUIL_Update(h, &good.record(), {300, 0, 340, 40}, 0.5)), "out of image"},
      {CALL(QUIL_SetProperty(h, QUIL_PROPERTY_MIN_SIZE, 11)), "should not less than 12"},
      {CALL(QUIL_SetProperty(h, QUIL_PROPERTY_MAX_SIZE, INFINITY)), "Invalid minimum or maximum"},
      {CALL(QUIL_SetProperty(h, QUIL_PROPERTY_MOTION, 1)), "Invalid property id (10)"},
      {CALL(QUIL_SetProperty(nullptr, 2, 1)), "for global settings"},
      {CALL(QUIL_GetProperty(h, QUIL_PROPERTY_ENGINE, &value)), "Invalid property id (1)"},
      {CALL(QUIL_GetProperty(h, 2, nullptr)), "Null value pointer"},
      {CALL(QUIL_SetROISizeRate(h, NAN)), "Invalid size rate"},
      {CALL(QUIL_SetROISizeRate(h, 10.0000001)), "Invalid size rate"},
      {CALL(QUIL_SetCamera(h, 640, 480, 0.19)), "Invalid view rate"},
      {CALL(QUIL_SetCamera(h, INT_MAX, 480, 1)), "Unsupported input size"},
      {CALL(QUIL_SendEvent(h, QUIL_EVENT_VIEW_CHANGE, nullptr)), "Null value pointer"},
      {CALL(QUIL_SendEvent(h, 4, nullptr)), "Event id (4)", QUIL_UNSUPPORTED},
  };
#undef CALL

  // Both marks are still waiting for a frame when the first bad call, an empty mark, is made. It
  // must not replace the waiting one.
  caller.mark(kTarget);
  twin.mark(kTarget);
  cv::Rect2d box = kTarget;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.logged);
    // Only the bad call is captured; what tracking logs is not checked.
    testing::internal::CaptureStderr();
    EXPECT_EQ(c.call(), c.code);
    EXPECT_THAT(testing::internal::GetCapturedStderr(), testing::HasSubstr(c.logged));

    const CameraFrame frame(scene.draw({{box}}));
    // Moved after drawing, so the first frame shows the target where it was marked. Over the 31
    // rows it gets from x = 100 to 175, still inside the picture.
    box += cv::Point2d(2.5, 1);
    EXPECT_EQ(caller.track(frame), QUIL_OK);
    twin.track(frame);
    // Once the two trackers part, later rows say nothing about their own call, so the test stops
    // here.
    ASSERT_EQ(caller.box(), twin.box());
  }
}

TEST(Interface, StopsAndRestartsATarget) {
  const CameraFrame frame(Scene(kSize).draw({{kTarget}}));
  Caller caller(kSize);
  caller.mark(kTarget);
  EXPECT_EQ(QUIL_Update(caller.handle(), &frame.record(), toTrackingRect(kTarget), 1),
            QUIL_OPERATION_FAILED);  // not learnt yet
  caller.track(frame);
  QUIL_StopTrackingID2(nullptr, caller.handle(), 0);
  // A tracker without any target answers with success and an empty rectangle, unlike one that has
  // lost its target.
  EXPECT_EQ(caller.track(frame), QUIL_OK);
  EXPECT_EQ(caller.box(), cv::Rect());
  caller.mark(kTarget);
  caller.track(frame);
  EXPECT_EQ(caller.box(), kTarget);
}

TEST(Interface, HasAVersion) {
  const VersionRecord& version = *Tolvane_Object_Tracking_GetVersion();
  // The pattern is filled from the record's own numbers, so text and fields must agree. The third
  // number is matched as digits alone. The day may be padded with a space, as in the compiler's
  // __DATE__.
  EXPECT_THAT(version.version,
              testing::MatchesRegex(cv::format(
                  R"(Tolvane_Object_Tracking_%d\.%d\.[0-9]+\.%d \([A-Z][a-z]{2} [ 1-3][0-9] )"
                  R"([0-9]{4} [0-9:]{8}\))",
                  version.major, version.minor, version.build)));
  EXPECT_THAT(version.date, testing::MatchesRegex("[0-9]{2}/[0-9]{2}/[0-9]{4}"));
}

}  // namespace
}  // namespace tolvane::test
