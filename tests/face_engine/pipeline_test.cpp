/*
 * Runs the whole detection on a blank image with a network whose output is fixed, so that the
 * expected faces follow from the rows alone. Each test passes rows of label, score and box corners
 * to detect, which puts the hand-built network into the first stage, runs the pipeline and returns
 * the listed faces. The counting memory inside the result list also lets a chosen allocation fail.
 */
#include "pipeline.h"

#include <gmock/gmock.h>

#include "candidate_list.h"
#include "hand_model.h"

namespace face_engine::test {
namespace {

using testing::ElementsAre;
using testing::FloatNear;
using Boxes = std::vector<FaceCandidate>;

// One side is checked against both width and height, so a match also proves that the box is
// square.
auto isFace(int orientation, float x, float y, float side) {
  return testing::FieldsAre(orientation, FloatNear(x, 0.01f), FloatNear(y, 0.01f),
                            FloatNear(side, 0.01f), FloatNear(side, 0.01f), testing::_);
}

// The faces of a 640 x 480 image when the first network always answers with `rows`. If allocation
// `failAt` of the detection is reached, that must be reported, and there are no faces.
Boxes detect(const Floats& rows, const Boxes& regions = {}, const Boxes& known = {},
             int failAt = 1000) {
  HandModel model(1, 128, 128);
  const int output = model.constant(rows, {-1, 6});
  EXPECT_EQ(model.build(), KVD_OK);

  CandidateList results;
  ModelSet set = {};
  EXPECT_EQ(buildModelSet(&results.memory, &set, 0), KVD_OK);
  std::swap(set.stages[0].net, model.net);
  // The blob belongs to the network that was just swapped in, so it must be looked up after the
  // swap.
  set.stages[0].outputBlob = netBlob(set.stages[0].net, output);

  const std::vector<uint8_t> pixels(640 * 480);
  const FaceImage image = {KVD_FORMAT_GRAY, 640, 480, {pixels.data()}, {640}};
  // Allocations made while building the set do not count: 0 refuses the first one that the
  // detection makes.
  results.memory.failAt = results.memory.allocations + failAt;
  const FaceEngineResult result =
      runDetection(&results.memory, &set, &image, results.list, CandidateList(regions).list,
                   CandidateList(known).list);
  const bool refused = results.memory.allocations > results.memory.failAt;
  EXPECT_EQ(result, refused ? KVD_OUT_OF_MEMORY : KVD_OK);
  // Swapped back so that each network is released by the owner that built it.
  std::swap(set.stages[0].net, model.net);
  freeModelSet(&results.memory, &set);

  Boxes faces;
  for (int i = 0; !refused && i < results.list->count; ++i)
    faces.push_back(candidateAt(results.list, i));
  return faces;
}

TEST(Pipeline, SquaresABoxAndMapsItThroughTheRegionsWindow) {
  const Floats row = {3, 0.9, 0.25, 0.375, 0.5, 0.5};
  // The window is the image widened to a 640 square that starts at y = -80. The box becomes 160 x
  // 80 at (160, 160) and grows about its centre to 160 x 160 at (160, 120).
  EXPECT_THAT(detect(row), ElementsAre(isFace(4, 160, 120, 160)));
  EXPECT_THAT(detect(row, {{0, 80, 120, 160, 240, 0}}), ElementsAre(isFace(4, 100, 195, 60)));
  // A 60-pixel square round this region would be too small, so the window is 128 wide from (276,
  // 206): x is 276 + 0.25 * 128 = 308.
  EXPECT_THAT(detect(row, {{0, 320, 240, 40, 60, 0}}), ElementsAre(isFace(4, 308, 246, 32)));
}

TEST(Pipeline, DropsWeakSmallAndKnownFaces) {
  EXPECT_THAT(detect({1, 0.29, 0, 0, 0.5, 0.5}), ElementsAre());
  EXPECT_THAT(detect({1, 0.9, 0, 0, 0.199, 0.199}), ElementsAre());
  // A score of 0.3 and a side of 0.2 are just enough. The side counts as a share of the window,
  // since the 32-pixel face above is kept.
  EXPECT_THAT(detect({5, 0.3, 0, 0, 0.2, 0.2}), ElementsAre(isFace(0, 0, -80, 128)));

  const Floats row = {1, 0.9, 0, 0.125, 0.5, 0.625};
  // The face covers 0 to 320 both ways. At 310 half of the known box lies inside it and the face
  // is dropped; one pixel further it stays.
  EXPECT_THAT(detect(row, {}, {{0, 310, 0, 20, 20, 0}}), ElementsAre());
  EXPECT_THAT(detect(row, {}, {{0, 311, 0, 20, 20, 0}}), ElementsAre(isFace(1, 0, 0, 320)));
}

TEST(Pipeline, MergesRegionsByScoreAndListsTheLargestFirst) {
  const FaceCandidate region = {0, 0, 0, 480, 480, 0};
  // The first box scores 0.5 and gives way to the 0.9 box inside it, although that covers only a
  // quarter of it. The 0.6 face is still listed first, being larger.
  EXPECT_THAT(detect({1, 0.5, 0, 0, 0.5, 0.5,    //
                      2, 0.9, 0, 0, 0.25, 0.25,  //
                      4, 0.6, 0.5, 0.5, 1, 1},
                     {region, region}),
              ElementsAre(isFace(3, 240, 240, 240), isFace(2, 0, 0, 120)));
}

TEST(Pipeline, ReportsEveryListThatCannotGrow) {
  Floats rows;
  for (int i = 0; i < 200; ++i) rows.insert(rows.end(), {1, 0.9, 0, 0, 0.5, 0.5});
  const Boxes regions(2, {0, 0, 0, 16, 16, 0});
  const Boxes known(200, {0, 600, 400, 9, 9, 0});
  // Counts the allocations that succeed before one is refused, so the first value that yields
  // faces is the number the detection needs.
  int failAt = 0;
  while (failAt < 20 && detect(rows, regions, known, failAt).empty()) ++failAt;
  EXPECT_EQ(failAt, 4);  // a block for each of two arenas, and two suppressions
}

}  // namespace
}  // namespace face_engine::test
