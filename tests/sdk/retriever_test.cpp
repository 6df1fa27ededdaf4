/*
 * Trains a colour model on an object in a drawn scene, then redraws the scene with the object
 * moved, recoloured, shrunk or gone and checks what the retriever reports. The fixture keeps the
 * current picture and the frame around it, and show() replaces both, so the calls that follow see
 * the latest picture. Similarity without a frame reads the region prepared last, which makes the
 * order of calls matter. The final test ranks windows on integral images without a retriever.
 */
#include "retriever.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "candidate_sampling.h"
#include "support/matrices.h"
#include "support/scene.h"
#include "tcv/core/geometry.h"
#include "wild_rects.h"

namespace tolvane {
namespace {

using test::overlap;

const cv::Size kThumb(200, 150);
const cv::Rect2d kTarget(30, 40, 40, 32);

class RetrieverTest : public testing::Test {
 protected:
  // The last argument is the target's share of the thumb's width, 40 / 200 here. If training
  // fails, googletest skips the test body.
  void SetUp() override { ASSERT_TRUE(retriever.train(show({{kTarget}}), kTarget, 0.2)); }

  // Valid until the next call.
  const tcv::FourccBuffer& show(const std::vector<test::SceneObject>& objects) {
    picture = scene.draw(objects);
    frame = tcv::FourccBuffer(picture);
    return frame;
  }

  bool follow(ScoredRect& rect, double scaleRate = 0) {
    // The mean shift works on the region prepared just before it, so a refused region ends the
    // attempt.
    return retriever.prepareRegion(frame, rect, true) &&
           retriever.meanShiftTrack(frame, rect, 0, scaleRate);
  }

  const test::Scene scene{kThumb};
  cv::Mat picture;
  tcv::FourccBuffer frame;
  Retriever retriever;
};

TEST_F(RetrieverTest, FollowsTheTargetUntilItIsGone) {
  ScoredRect rect(kTarget);
  for (int step = 1; step <= 12; ++step) {
    // The object moves by (7, 4) per step, and rect carries over from one step to the next, so a
    // lag would build up over the twelve steps.
    const cv::Rect2d truth = kTarget + cv::Point2d(7 * step, 4 * step);
    show({{truth}});
    ASSERT_TRUE(follow(rect));
    EXPECT_GT(overlap(rect, truth), 0.75) << step;
  }
  // An object of another colour stands exactly where the target was last found, so only the
  // colours can give it away.
  show({{rect, test::kBlue}});
  EXPECT_FALSE(follow(rect));
}

TEST_F(RetrieverTest, ShrinksWithTheTargetButNotBelowTheLeastWidth) {
  show({{tcv::scaleAboutCentre(kTarget, 0.6)}});
  ScoredRect rect(kTarget);
  follow(rect);
  // With a scale rate of 0 the size stays, although the object is now only 24 wide.
  EXPECT_EQ(rect.size(), kTarget.size());
  follow(rect, 1);
  EXPECT_DOUBLE_EQ(rect.width, 0.95 * kTarget.width);
  for (int step = 0; step < 6; ++step) follow(rect, 1);
  // One call shrinks the width by at most 5 percent. It goes from 40 to 38, 36.1 and 34.295 and
  // then stays there, however many calls follow.
  EXPECT_NEAR(rect.width, 0.95 * 0.95 * 0.95 * kTarget.width, 1e-9);
}

TEST_F(RetrieverTest, FindsTheTargetAgainOnceTheWindowHasGrown) {
  const cv::Rect2d truth(150, 105, 40, 32);
  show({{kTarget, test::kGreen}, {truth}});
  ScoredRect rect(kTarget);
  // The target is far from the last rectangle, and a green object sits in its old place. With 0 as
  // the last number the search does not reach it, with 20 it does.
  EXPECT_FALSE(retriever.redetect(frame, kThumb, rect, 0));
  // The target is within reach now, but its place is on the list of rectangles to leave out.
  EXPECT_FALSE(retriever.redetect(frame, kThumb, rect, 20, {truth}));
  // Failed searches must leave the rectangle as it was.
  EXPECT_EQ(rect.rect(), kTarget);

  ASSERT_TRUE(retriever.redetect(frame, kThumb, rect, 20));
  EXPECT_GT(overlap(rect, truth), 0.8);
  EXPECT_GT(rect.score, 0.6);
  EXPECT_EQ(retriever.modelKernel.kernelSum, 133447);
}

TEST_F(RetrieverTest, SearchesAroundTheLastRectangle) {
  const cv::Rect2d truth = kTarget + cv::Point2d(30, -20);
  ScoredRect rect(kTarget);
  // Without the object in the scene, the search must not settle for the background.
  EXPECT_FALSE(retriever.searchAround(show({}), rect, 1.25));
  ASSERT_TRUE(retriever.searchAround(show({{truth}}), rect, 1.25));
  EXPECT_GT(overlap(rect, truth), 0.6);
}

TEST_F(RetrieverTest, LearnsAtTheGivenRate) {
  EXPECT_GT(retriever.similarityOnFrame(frame, kTarget), 0.999);
  show({{kTarget, test::kBlue}});
  EXPECT_LT(retriever.similarityOnFrame(frame, kTarget), 0.05);
  ASSERT_TRUE(retriever.learn(frame, kTarget, 2));
  // The rate is given as a shift, so 2 blends in a quarter of the new colours. Old and new colours
  // hardly overlap, and the similarity takes the root of the shared weight, hence about 0.5 for
  // the blue object.
  EXPECT_NEAR(retriever.similarity(kTarget), std::sqrt(0.25), 0.02);
}

TEST_F(RetrieverTest, AsksMoreOfATargetThatLooksLikeItsSurroundings) {
  const cv::Mat flat = test::Scene(kThumb, test::Backdrop::kFlat).draw();
  const double distinct = retriever.threshold;
  // The flat picture holds no object, so the rectangle looks just like what surrounds it.
  ASSERT_TRUE(retriever.train(tcv::FourccBuffer(flat), kTarget, 0.25));
  EXPECT_GT(retriever.threshold, distinct);
  EXPECT_EQ(retriever.scaleMargin, 1);

  // In a corner there are too few neighbours to judge by.
  const cv::Rect2d corner({}, kTarget.size());
  ASSERT_TRUE(retriever.train(show({{corner}}), corner, 0.1));
  EXPECT_EQ(retriever.threshold, 0.75);
  EXPECT_NEAR(retriever.scaleMargin, 1.49994, 1e-5);
}

TEST_F(RetrieverTest, CachedSimilaritiesLastUntilTheNextRegion) {
  retriever.cacheEnabled = true;
  const double before = retriever.similarityOnFrame(frame, kTarget);
  // Wiping the bin indices would change a similarity that is computed afresh, so an equal value
  // has to come from the cache.
  retriever.binIndex.setTo(0);
  EXPECT_EQ(retriever.similarity(kTarget), before);
  // Preparing a region for a new picture has to drop the cache, or the old high value would come
  // back.
  EXPECT_LT(retriever.similarityOnFrame(show({}), kTarget), 0.1);
}

// The face claim scores colour names on this sample, and must see what the prepared region shows.
TEST_F(RetrieverTest, SamplesAsThePreparedRegionWouldWithoutReplacingIt) {
  const cv::Rect2d elsewhere = kTarget + cv::Point2d(90, 50);
  for (const cv::Rect2d& rect :
       {kTarget, cv::Rect2d(-15, 120, 40, 32), cv::Rect2d(185, 4.5, 37.3, 20.1),
        cv::Rect2d(-100, 40, 40, 32), cv::Rect2d(30, 40, 0, 32)}) {
    // The prepared region lies elsewhere, so that replacing it by mistake would be noticed.
    ASSERT_TRUE(retriever.prepareRegion(frame, elsewhere, true));
    const cv::Rect2d region = retriever.scaler.region;
    // A plain copy of the header would share its pixels with the sample and follow any change to
    // it.
    const cv::Mat prepared = retriever.bgrSample.clone();
    SearchRegionScaler sampled;
    const bool cut = retriever.sampleEnlarged(frame, rect, sampled);
    EXPECT_EQ(retriever.scaler.region, region) << rect;
    EXPECT_EQ(test::largestDifference(retriever.bgrSample, prepared), 0) << rect;

    // Both ways have to refuse the same rectangles. This call replaces the prepared sample, so it
    // comes after the checks that the sample was untouched.
    ASSERT_EQ(cut, retriever.prepareRegion(frame, rect, true)) << rect;
    if (!cut) continue;
    EXPECT_EQ(sampled.region, retriever.scaler.region) << rect;
    EXPECT_EQ(sampled.scale, retriever.scaler.scale) << rect;
    ASSERT_EQ(sampled.patch.size(), retriever.bgrSample.size()) << rect;
    EXPECT_EQ(test::largestDifference(sampled.patch, retriever.bgrSample), 0) << rect;
  }
}

TEST_F(RetrieverTest, KeepsItsModelWhenThereIsNothingToLearnFrom) {
  const cv::Mat model = retriever.model.clone();
  const cv::Rect2d outside(-100, 40, 40, 32);
  const cv::Rect2d centreOutside(-30, 40, 40, 32);
  for (const cv::Rect2d& rect : {centreOutside, outside}) {
    // A valid sample from another place is ready before each attempt. Learning must refuse rather
    // than fall back on it.
    retriever.similarityOnFrame(frame, kTarget + cv::Point2d(60, 60));
    EXPECT_FALSE(retriever.learn(frame, rect, 1));
    EXPECT_FALSE(retriever.train(frame, rect, 0.2));
    EXPECT_EQ(cv::norm(retriever.model, model, cv::NORM_INF), 0);
  }
  // The rectangle lies in the thumb, but the refused calls left no region that could score it.
  EXPECT_EQ(retriever.similarity({0, 40, 40, 32}), 0);
  // A model that was never trained cannot be updated, even from a good rectangle.
  EXPECT_FALSE(Retriever().learn(frame, kTarget, 0));
}

TEST_F(RetrieverTest, RecoversFromWildGeometry) {
  for (const cv::Rect2d& wild : test::wildRects(kThumb)) {
    retriever.train(frame, wild, wild.width / kThumb.width);
    retriever.learn(frame, wild, 5);
    ScoredRect rect(wild);
    follow(rect, 1);
    // The calls before may have changed rect, so it is reset within the argument itself.
    retriever.searchAround(frame, rect = ScoredRect(wild), 1.25);
    retriever.redetect(frame, kThumb, rect = ScoredRect(wild), 1, {wild});
  }
  // Training anew has to clear whatever the wild rectangles left behind.
  ASSERT_TRUE(retriever.train(frame, kTarget, 0.2));
  ScoredRect rect(kTarget);
  EXPECT_TRUE(follow(rect));
}

cv::Mat integralOfBlobs(const std::vector<std::pair<cv::Rect, int>>& blobs) {
  cv::Mat image = cv::Mat::zeros(40, 60, CV_8U);
  for (const auto& [area, level] : blobs) image(area).setTo(level);
  return test::integralOf(image);
}

TEST(CandidateSampling, RanksSeparateWindowsByMeanOrByNearness) {
  const cv::Rect2d bright(40, 20, 12, 12);
  const cv::Rect2d dim(4, 8, 12, 12);
  const cv::Mat sums = integralOfBlobs({{bright, 250}, {dim, 200}, {{20, 24, 12, 12}, 100}});
  const CandidateParams params{10, 3, 20, 32, 0.5};
  tcv::Vector<ScoredRect> found;

  ASSERT_TRUE(gridCandidates(found, sums, {12, 12}, params));
  // The blob of level 100 must not appear. The other two come in order of their mean, which is
  // also their score.
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].rect(), bright);
  EXPECT_EQ(found[1].rect(), dim);
  EXPECT_EQ(found[1].score, 200);

  ASSERT_TRUE(sampleCandidates(found, sums, dim + cv::Point2d(3, 0), params));
  // The brighter blob has the higher mean, but here the window nearest to the starting rectangle
  // comes first.
  EXPECT_EQ(found[0].rect(), dim);
  EXPECT_EQ(found[0].score, 200);

  // The blobs above start at multiples of 4, this one does not.
  const cv::Rect2d offGrid(22, 10, 12, 12);
  ASSERT_TRUE(sampleCandidates(found, integralOfBlobs({{offGrid, 255}}), offGrid, params));
  EXPECT_EQ(found[0].rect(), offGrid);

  EXPECT_FALSE(gridCandidates(found, integralOfBlobs({}), {12, 12}, params));
  EXPECT_FALSE(gridCandidates(found, sums, {0.2, 12}, params));
  EXPECT_FALSE(sampleCandidates(found, sums, {55, 0, 12, 12}, params));
  // The three refusals, for an empty image, a window under a pixel wide and a start that crosses
  // the right border, leave the earlier list in place.
  EXPECT_EQ(found[0].rect(), offGrid);
}

}  // namespace
}  // namespace tolvane
