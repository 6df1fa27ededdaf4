// Known motions, tracked through the shared library.
#include <cmath>

#include <gtest/gtest.h>

#include "support/caller.h"

namespace tolvane::test {
namespace {

// Draws targets on paths given by formulas, tracks them and compares the reported boxes with the
// true ones. The helper follow() marks the start of a path and returns the worst overlap along it;
// several tests use it just to get a trained tracker before they hide, zoom, hold or reteach the
// target. A mark is learnt in the first frame tracked after it, so that frame has to show the
// target where it was marked. Other tests run their own loops where options, several targets or
// the very first result matter.
const cv::Size kSize(400, 300);

// Takes the centre, so a change of side leaves the target in place.
cv::Rect2d squareAt(double centreX, double centreY, double side) {
  return {centreX - side / 2, centreY - side / 2, side, side};
}

// Stays inside both pictures it is used in. At t = 49 the right edge is 90 + 220.5 + 30 = 340.5 of
// 400; in the 301x241 one, t = 24 gives 228, and the lower edge never passes 220.
cv::Rect2d wandering(int t) { return squareAt(90 + 4.5 * t, 150 + 40 * std::sin(t / 7.0), 60); }

// Marks path(0), tracks the object along the path and returns the least overlap with it.
template <typename Path>
double follow(Caller& caller, int frames, Path path, uint32_t format = QUIL_FORMAT_NV21,
              cv::Size size = kSize) {
  const Scene scene(size);
  EXPECT_EQ(caller.mark(path(0)), QUIL_OK);
  double least = 1;
  for (int t = 0; t < frames; ++t) {
    // The last argument alternates between 0 and 5, so successive frames differ in it. The result
    // code is not looked at: the overlap alone judges.
    caller.track(CameraFrame(scene.draw({{path(t)}}), format, t % 2 * 5));
    least = std::min(least, overlap(caller.box(), path(t)));
  }
  return least;
}

TEST(Tracking, EveryEngineFollowsAMovingTarget) {
  for (int engine = 1; engine <= 5; ++engine) {
    Caller caller(kSize, engine);
    EXPECT_GT(follow(caller, 50, wandering), 0.75) << "engine " << engine;
  }
}

TEST(Tracking, EveryFormatIsFollowedInFramesOfOddSize) {
  // Odd in both directions, which formats with chroma at half resolution have to round.
  const cv::Size size(301, 241);
  for (const NamedFormat& format : kAllFormats) {
    Caller caller(size);
    EXPECT_GT(follow(caller, 25, wandering, format.code, size), 0.75) << format.name;
  }
}

TEST(Tracking, SmoothingAndRefiningSteadyAShakingTarget) {
  const Scene scene(kSize);
  const auto travelWith = [&](PropertyId option) {
    Caller caller(kSize);
    caller.set(option, 1);
    caller.mark(squareAt(199, 150, 60));
    int travel = 0;
    for (int t = 0; t < 30; ++t) {
      const int before = caller.box().x;
      // The target jumps by 2 pixels each frame. A box that copied this exactly would travel 29 *
      // 2 = 58 pixels, and the options have to save more than 30% of the plain run's travel.
      const cv::Rect2d box = squareAt(t % 2 == 0 ? 199 : 201, 150, 60);
      caller.track(scene.draw({{box}}));
      EXPECT_GT(overlap(caller.box(), box), 0.75) << "property " << option;
      // Before frame 0 there is no result yet, so the step from there is not counted.
      if (t > 0) travel += std::abs(caller.box().x - before);
    }
    return travel;
  };
  const int unsteadied = travelWith(QUIL_PROPERTY_OPTION_6);
  EXPECT_LT(travelWith(QUIL_PROPERTY_REPORT_SMOOTHED), 0.7 * unsteadied);
  EXPECT_LT(travelWith(QUIL_PROPERTY_REFINE_AFTER_TRACK), 0.7 * unsteadied);
}

// A box that kept its size would end with an overlap of 0.3.
TEST(Tracking, GrowthAndShrinkingAreFollowed) {
  for (const int engine : {QUIL_ENGINE_DEFAULT, QUIL_ENGINE_SCALE}) {
    for (const auto& [side, rate] : {std::pair(60.0, 1.0075), std::pair(110.0, 1 / 1.0075)}) {
      Caller caller(kSize, engine);
      // The copies are needed because a lambda in C++17 cannot capture structured bindings. After
      // 79 steps the side has changed by 1.0075^79, about 1.8: from 60 to 108, or from 110 to 61.
      // The areas then differ by a factor of 3.3, hence the 0.3 above.
      const auto path = [side = side, rate = rate](int t) {
        return squareAt(170 + t * 0.7, 150, side * std::pow(rate, t));
      };
      EXPECT_GT(follow(caller, 80, path), 0.7) << "engine " << engine << ", rate " << rate;
    }
  }
}

TEST(Tracking, AHiddenTargetIsLostAndFoundElsewhere) {
  const Scene scene(kSize);
  for (const int engine : {QUIL_ENGINE_DEFAULT, QUIL_ENGINE_LITE, QUIL_ENGINE_LITE_LINEAR}) {
    SCOPED_TRACE(engine);
    Caller caller(kSize, engine);
    follow(caller, 40, [](int t) { return squareAt(70 + t, 80, 60); });

    const CameraFrame empty(scene.draw());
    for (int t = 0; t < 15; ++t) {
      const ResultCode code = caller.track(empty);
      // The tracker may take two frames to notice the loss; from the third on it must report
      // failure and an empty box.
      if (t < 2) continue;
      EXPECT_EQ(code, QUIL_OPERATION_FAILED);
      EXPECT_EQ(caller.box(), cv::Rect());
    }

    // Far from the last place: the target vanished around (109, 80), so it returns 211 pixels to
    // the right and 140 down. A search near the old place would not reach it.
    const cv::Rect2d elsewhere = squareAt(320, 220, 60);
    const CameraFrame back(scene.draw({{elsewhere}}));
    // Gives the search 20 frames; just the final box counts.
    for (int t = 0; t < 20; ++t) caller.track(back);
    EXPECT_GT(overlap(caller.box(), elsewhere), 0.6);
  }
}

// Two pairs swap sides; as they pass, one of each covers a third of the other.
std::vector<SceneObject> crossing(int t) {
  // Both columns meet at x = 200 when t = 35. The rows of a pair are 36 apart with sides of 54, so
  // 18 rows are shared, a third of the side.
  const double right = 60 + 4 * t;
  const double left = 340 - 4 * t;
  return {{squareAt(right, 55, 54), kRed, 1},
          {squareAt(left, 91, 54), kGreen, 2},
          {squareAt(right, 200, 54), kBlue, 3},
          {squareAt(left, 236, 54), kYellow, 4}};
}

TEST(Tracking, CrossingTargetsKeepTheirIdentitiesTheSameWayEveryTime) {
  const Scene scene(kSize);
  Caller caller(kSize, QUIL_ENGINE_DEFAULT, 4);
  // Gets the same calls and frames as the first tracker, and its boxes must be identical, not just
  // close.
  Caller again(kSize, QUIL_ENGINE_DEFAULT, 4);
  for (int i = 0; i < 4; ++i) {
    caller.mark(crossing(0)[i].box, i);
    again.mark(crossing(0)[i].box, i);
  }
  for (int t = 0; t < 70; ++t) {
    const CameraFrame frame(scene.draw(crossing(t)));
    caller.track(frame);
    again.track(frame);
    for (int i = 0; i < 4; ++i) {
      ASSERT_GT(overlap(caller.box(i), crossing(t)[i].box), 0.6) << i << " on frame " << t;
      ASSERT_EQ(caller.box(i), again.box(i));
    }
  }
}

TEST(Tracking, AViewChangeKeepsTheTarget) {
  for (const int engine : {QUIL_ENGINE_DEFAULT, QUIL_ENGINE_LITE, QUIL_ENGINE_SCALE}) {
    Caller caller(kSize, engine);
    follow(caller, 15, [](int t) { return squareAt(145 + t, 130, 60); });

    // Half as many pixels again, and a narrower view: everything is twice as far from the centre.
    const Scene zoomed({600, 450});
    ASSERT_EQ(QUIL_SetCamera(caller.handle(), 600, 450, 0.75), QUIL_OK);
    for (int t = 0; t < 20; ++t) {
      // Continues the path under the new view. The next centre would be (160, 130), which is (-40,
      // -20) from the old middle (200, 150). Doubled, that is (-80, -40) from the new middle (300,
      // 225), so (220, 185). Side and speed double too, from 60 to 120 and from 1 to 2. The factor
      // is 1.5 / 0.75 = 2.
      const cv::Rect2d box = squareAt(220 + 2 * t, 185, 120);
      caller.track(zoomed.draw({{box}}));
      ASSERT_GT(overlap(caller.box(), box), 0.7) << "engine " << engine << ", frame " << t;
    }
  }
}

// 24 pixels of a view 5599 high are 0.8 of one in the wider view 144 high: no result could show it.
TEST(Tracking, AMarkThatAViewChangeShrinksUnderAPixelIsNotLearnt) {
  Caller caller({145, 5599}, QUIL_ENGINE_LITE);
  // No frame is tracked before the view changes, so the mark is still waiting and has to be
  // converted along with the view.
  ASSERT_EQ(caller.mark({40, 2790, 24, 24}), QUIL_OK);
  ASSERT_EQ(QUIL_SetCamera(caller.handle(), 256, 144, 1), QUIL_OK);
  EXPECT_EQ(caller.track(Scene({256, 144}).draw()), QUIL_OPERATION_FAILED);
  EXPECT_EQ(caller.box(), cv::Rect());
}

TEST(Tracking, AnEventHoldsATargetThroughADisturbedPicture) {
  Caller caller(kSize);
  const cv::Rect2d box = squareAt(200, 150, 60);
  follow(caller, 40, [&](int /*t*/) { return box; });
  QUIL_SendEvent(caller.handle(), QUIL_EVENT_MODE_ON, nullptr);
  // The target is missing from these frames. Without the event, the test of the hidden target
  // expects failure from the third such frame on.
  for (int t = 0; t < 5; ++t) EXPECT_EQ(caller.track(Scene(kSize).draw()), QUIL_OK);
  EXPECT_GT(overlap(caller.box(), box), 0.7);
}

TEST(Tracking, AReteachMovesATargetToWhereTheCallerSays) {
  const Scene scene(kSize);
  for (const int engine : {QUIL_ENGINE_DEFAULT, QUIL_ENGINE_LITE, QUIL_ENGINE_SCALE}) {
    Caller caller(kSize, engine);
    follow(caller, 10, wandering);

    cv::Rect box(300, 30, 70, 70);
    // The temporary frame lives until the end of the full statement, so the pointer to its record
    // is valid during the call.
    ASSERT_EQ(QUIL_Update(caller.handle(), &CameraFrame(scene.draw({{box}})).record(),
                          toTrackingRect(box), 0.5),
              QUIL_OK);
    for (int t = 0; t < 15; ++t) {
      // Moved before drawing, so the first tracked frame already shows the target 2 pixels away
      // from the taught place.
      box += cv::Point(-2, 2);
      caller.track(scene.draw({{box}}));
      ASSERT_GT(overlap(caller.box(), box), 0.7) << "engine " << engine << ", frame " << t;
    }
  }
}

// The smoothed rectangle goes on from the large one for a few frames, shrinking fast: it must not
// shrink past nothing.
TEST(Tracking, ASmoothedTargetRetaughtFarSmallerKeepsItsArea) {
  const Scene scene(kSize);
  Caller caller(kSize);
  caller.set(QUIL_PROPERTY_REPORT_SMOOTHED, 1);
  // The new target is 16 pixels wide, so the minimum has to be below that.
  caller.set(QUIL_PROPERTY_MIN_SIZE, 12);
  follow(caller, 10, [](int /*t*/) { return squareAt(200, 150, 220); });

  const cv::Rect small(300, 40, 16, 16);
  const CameraFrame frame(scene.draw({{small}}));
  ASSERT_EQ(QUIL_Update(caller.handle(), &frame.record(), toTrackingRect(small), 0.5), QUIL_OK);
  for (int t = 0; t < 8; ++t) {
    ASSERT_EQ(caller.track(frame), QUIL_OK);
    const cv::Rect box = caller.box();
    ASSERT_TRUE(box.width > 0 && box.height > 0) << box << " on frame " << t;
    if (t == 0) {
      // Shows that smoothing was really at work; otherwise the checks for a positive size would
      // prove little.
      EXPECT_GT(box.width, small.width) << "it is still smoothed";
    }
  }
  EXPECT_GT(overlap(caller.box(), small), 0.7);
}

TEST(Tracking, ARectangleAtTheBorderTrains) {
  for (const cv::Size frame : {cv::Size(145, 147), cv::Size(642, 481)}) {
    // Starts with the whole frame. Each size below is then put into all four corners, which makes
    // 17 boxes per frame.
    std::vector<cv::Rect> boxes = {{{}, frame}};
    for (const cv::Size size :
         {cv::Size(12, 12), cv::Size(96, 24), cv::Size(31, 123), cv::Size(141, 139)}) {
      for (const int x : {0, frame.width - size.width}) {
        for (const int y : {0, frame.height - size.height}) {
          boxes.emplace_back(cv::Point(x, y), size);
        }
      }
    }
    const Scene scene(frame);
    for (const cv::Rect& box : boxes) {
      const CameraFrame picture(scene.draw({{box}}));
      for (const int engine : {QUIL_ENGINE_DEFAULT, QUIL_ENGINE_LITE, QUIL_ENGINE_SCALE}) {
        Caller caller(frame, engine);
        caller.set(QUIL_PROPERTY_MIN_SIZE, 12);
        caller.mark(box);
        caller.track(picture);
        // The first frame must give back the mark itself, to the pixel, even where a margin around
        // the box would reach outside the picture.
        EXPECT_EQ(caller.box(), box) << "engine " << engine << " in " << frame;
      }
    }
  }
}

}  // namespace
}  // namespace tolvane::test
