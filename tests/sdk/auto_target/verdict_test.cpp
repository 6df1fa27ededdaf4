/*
 * Checks how two candidate boxes, a near and a wide one, are weighed into one verdict. Each case
 * gives both candidates a contrast, a mean and a coverage, and expects three separate results:
 * whether the verdict is confident, a size to guess with, and a box. The boxes stay the same
 * throughout, so only the scores decide.
 */
#include "auto_target/verdict.h"

#include <gtest/gtest.h>

namespace tolvane {
namespace {

TEST(WeighCandidates, FollowsTheEvidence) {
  const cv::Rect near(40, 40, 20, 30);
  const cv::Rect wide(21, 30, 60, 50);
  // Halfway between the two: the size is the mean of 20 x 30 and 60 x 50, and the corner (30.5,
  // 35) is taken as (31, 35).
  const cv::Rect between(31, 35, 40, 40);
  const cv::Size2d meanSize(40, 40);
  const cv::Size2d nearSize = near.size();
  const auto none = std::nullopt;

  struct Scores {
    double contrast;
    double mean;
    // Where it is 0.25, its square root halves the contrast: 4 counts as 2, and 3.1 as 1.55.
    double coverage = 1;
  };
  const struct {
    const char* name;
    Scores near;
    Scores wide;
    // The three parts do not imply one another: a verdict can be confident without a box, or carry
    // a box and a size guess together.
    Verdict expected;
  } cases[] = {
      {"outstanding near beats a better wide", {2.6, 181}, {9, 250}, {true, none, near}},
      {"outstanding wide", {9, 180}, {2.6, 181}, {true, none, wide}},
      {"cut surroundings are not outstanding", {4, 200, 0.25}, {2.1, 161}, {true, none, wide}},
      {"near is discounted by the root", {3.1, 170, 0.25}, {3.1, 200, 0.25}, {false, none, near}},
      {"wide is stronger and brighter", {1.41, 181}, {1.45, 182}, {true, none, wide}},
      {"wide is stronger but dimmer", {1.7, 220}, {1.8, 200}, {true, none, near}},
      {"wide is dimmer but much stronger", {1.7, 220}, {1.9, 181}, {true, none, wide}},
      {"wide is preferred but dim", {1, 100}, {1.7, 160}, {true, meanSize, between}},
      {"strength and mean from either", {1.5, 100}, {0.2, 141}, {false, nearSize, between}},
      {"only corners can save it", {1.4, 200}, {1, 100}, {false, nearSize, none}},
      {"dim but fairly strong", {1.21, 121}, {0, 0}, {false, nearSize, none}},
      {"weak but fairly bright", {0, 0}, {1.11, 141}, {false, meanSize, none}},
      {"neither", {1.2, 140}, {1.2, 140}, {false, none, none}},
      {"too weak", {1.1, 255}, {1.1, 255}, {false, none, none}},
      {"too dim", {9, 120}, {9, 120}, {true, none, none}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The candidate takes the mean before the contrast, the reverse of Scores. Both are doubles,
    // so the compiler would not notice a swap.
    const Verdict verdict = weighCandidates({near, c.near.mean, c.near.contrast, c.near.coverage},
                                            {wide, c.wide.mean, c.wide.contrast, c.wide.coverage});
    EXPECT_EQ(verdict.confident, c.expected.confident);
    EXPECT_EQ(verdict.sizeGuess, c.expected.sizeGuess);
    EXPECT_EQ(verdict.box, c.expected.box);
  }
}

}  // namespace
}  // namespace tolvane
