// What the demo makes of its first frame.
#include "first_frame.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/caller.h"

namespace tolvane::demo {

void PrintTo(FirstFrame verdict, std::ostream* out) {
  constexpr const char* kNames[] = {"found", "learnt but lost", "not learnt"};
  *out << kNames[static_cast<int>(verdict)];
}

}  // namespace tolvane::demo

namespace tolvane::test {
namespace {

using demo::FirstFrame;
using testing::ElementsAre;

const cv::Size kSize(400, 300);

struct DemoTracker {
  demo::Tracker tracker;
  std::vector<TrackingRect> marks;
  std::vector<TrackingRect> boxes;

  explicit DemoTracker(const std::vector<TrackingRect>& targets)
      : tracker(demo::openTracker(kSize.width, kSize.height, static_cast<int>(targets.size()))),
        marks(targets),
        boxes(targets.size()) {
    for (int i = 0; i < static_cast<int>(marks.size()); ++i) {
      EXPECT_EQ(QUIL_SetTrackingRegion2(nullptr, tracker.get(), marks[i], i), QUIL_OK);
    }
  }

  std::vector<FirstFrame> trackFirst(const CameraFrame& frame) {
    return demo::trackFirstFrame(tracker.get(), frame.record(), marks, boxes);
  }
  ResultCode track(const CameraFrame& frame) {
    return QUIL_Tracking(nullptr, tracker.get(), boxes.data(), &frame.record());
  }
  cv::Rect box(int index) const { return fromTrackingRect(boxes[index]); }
};

// One diagnostic of the library, of two lines.
const auto kOneError =
    testing::MatchesRegex("Tolvane_CV: Error: [^\n]*\nTolvane_CV: +Failed in [^\n]*\n");

// The library's diagnostics while `call` runs.
template <typename Call>
std::string loggedBy(Call call) {
  testing::internal::CaptureStderr();
  call();
  return testing::internal::GetCapturedStderr();
}

// Two marks on one object, the second a little off: the first frame learns both and keeps the
// first. The second is looked for on, and it is found once the first lets go of the object.
TEST(FirstFrame, KeepsATargetThatWasLearntAndDroppedForAnOverlap) {
  const SceneObject object{{150, 100, 80, 80}, kGreen, 3};
  const CameraFrame frame(Scene(kSize).draw({object}));
  DemoTracker caller({toTrackingRect(object.box), toTrackingRect(object.box + cv::Point2d(8, 6))});
  DemoTracker twin(caller.marks);

  EXPECT_THAT(caller.trackFirst(frame),
              ElementsAre(FirstFrame::kFound, FirstFrame::kLearntButLost));
  twin.track(frame);
  EXPECT_GT(overlap(caller.box(0), object.box), 0.9);
  EXPECT_EQ(caller.box(0), twin.box(0));
  ASSERT_TRUE(caller.box(1).empty()) << "the scene is to have the second target dropped";

  // Target 2 is as if the demo had not looked at it.
  QUIL_StopTrackingID2(nullptr, caller.tracker.get(), 0);
  QUIL_StopTrackingID2(nullptr, twin.tracker.get(), 0);
  for (int t = 0; t < 10; ++t) {
    caller.track(frame);
    twin.track(frame);
    ASSERT_EQ(caller.box(1), twin.box(1)) << "frame " << t;
  }
  EXPECT_GT(overlap(caller.box(1), object.box), 0.6);
}

// A touch on a blank wall finds no object: that target is stopped, and the library gives its
// reason once. Without the stop, every later frame would log that there is no target.
TEST(FirstFrame, StopsATouchThatFoundNoObject) {
  const SceneObject object{{240, 150, 70, 70}, kRed, 2};
  const CameraFrame frame(Scene(kSize, Backdrop::kFlat).draw({object}));
  const TrackingRect wall = toTrackingRect({cv::Point(80, 70), cv::Size()});

  DemoTracker caller({toTrackingRect(object.box), wall});
  std::vector<FirstFrame> verdicts;
  const std::string first = loggedBy([&] { verdicts = caller.trackFirst(frame); });
  EXPECT_THAT(verdicts, ElementsAre(FirstFrame::kFound, FirstFrame::kNotLearnt));
  EXPECT_THAT(first, kOneError);
  EXPECT_TRUE(caller.box(1).empty());

  ResultCode code = QUIL_OTHER_FAILURE;
  EXPECT_EQ(loggedBy([&] { code = caller.track(frame); }), "");
  EXPECT_EQ(code, QUIL_OK);
  EXPECT_TRUE(caller.box(1).empty());
  EXPECT_GT(overlap(caller.box(0), object.box), 0.8);

  DemoTracker alone({wall});
  EXPECT_THAT(loggedBy([&] { verdicts = alone.trackFirst(frame); }), kOneError);
  EXPECT_THAT(verdicts, ElementsAre(FirstFrame::kNotLearnt));
}

}  // namespace
}  // namespace tolvane::test
