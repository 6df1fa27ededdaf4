#include "tracker/trackexpert.h"

#include <vector>

#include <gmock/gmock.h>

namespace tolvane {
namespace {

using testing::Each;
using testing::ElementsAre;

std::vector<cv::Mat*> learntMatrices(TrackExpert& e) {
  CorrFilterModel& f = e.filterModel;
  return {&f.num,       &f.den,   &f.mx,   &f.mxf, &f.mcf, &e.scaleModel.num, &e.scaleModel.den,
          &e.histModel, &e.segFg, &e.segBg};
}

// Writes in place, as learning does.
void teach(TrackExpert& expert, int value) {
  for (cv::Mat* matrix : learntMatrices(expert)) {
    matrix->create(2, 2, CV_32S);
    matrix->setTo(value);
  }
}

std::vector<int> knowledgeOf(TrackExpert& expert) {
  std::vector<int> values;
  for (cv::Mat* m : learntMatrices(expert)) values.push_back(m->empty() ? -1 : m->at<int>(0));
  return values;
}

TEST(ExpertPool, AFullPoolReusesItsOldestSnapshotButNeverTheFirstFrames) {
  TrackExpertPool pool;
  std::vector<TrackExpert*> added;
  for (int frame = 0; frame < 7; ++frame) {
    teach(pool.live, frame);
    added.push_back(pool.add(frame == 0, true));
  }

  std::vector<int> frames;
  for (const auto& expert : pool.experts) frames.push_back(knowledgeOf(*expert)[0]);
  EXPECT_THAT(frames, ElementsAre(0, 3, 4, 5, 6));
  EXPECT_EQ(added[5], added[1]);
  EXPECT_EQ(added[6], added[2]);
}

TEST(ExpertPool, ACloneHasEveryModelAndLearnsByItself) {
  TrackExpert stored;
  stored.keptAtTrain = true;
  stored.filterModel.mode = FilterMode::kLinear;
  teach(stored, 1);

  TrackExpert live;
  cloneTo(stored, live);
  EXPECT_THAT(knowledgeOf(live), Each(1));
  EXPECT_EQ(live.filterModel.mode, FilterMode::kLinear);
  EXPECT_FALSE(live.keptAtTrain);

  teach(live, 2);
  EXPECT_THAT(knowledgeOf(stored), Each(1));

  cloneTo(TrackExpert(), live);
  EXPECT_THAT(knowledgeOf(live), Each(-1));
}

}  // namespace
}  // namespace tolvane
