/*
 * Runs the correlation trackers on drawn frames where the target's position and size are known
 * exactly. A parameterised fixture puts kernel, linear and Csf variants through the same steps:
 * learn from a first frame, detect in a later one, update at a given rate, and refuse boxes that
 * cannot be cut. The trackers are given a pointer to a model held by the test, which lets the
 * tests read the learnt terms directly. Separate tests cover padding, scale measurement, merging
 * with an outside map, display tiles and the confidence rule.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "support/scene.h"
#include "tcv/base/error.h"
#include "tcv/core/geometry.h"
#include "tracker/cc_csf.h"
#include "tracker/cc_tracker.h"
#include "tracker/cc_tracker_rs.h"

namespace tolvane {
namespace {

using tcv::FourccBuffer;

const cv::Rect2d kTarget(56, 44, 48, 36);

cv::Mat draw(const cv::Rect2d& box, int pattern = 1) {
  return test::Scene({160, 128}).draw({{box, test::kRed, pattern}});
}

// One configuration of the fixture: which tracker class, which filter form, whether colour is
// kept, and the template size. The name becomes the test's suffix in the output.
struct Variant {
  const char* name;
  bool csf, linear, colour;
  int side;
};

// Builds both kinds of tracker but configures and exercises only the one chosen by the parameter.
// The model is declared before the trackers, so it is destroyed after them and the pointer they
// were given stays valid.
class CorrTrackers : public testing::TestWithParam<Variant> {
 protected:
  CorrTrackers() {
    tracker_.setKeepColour(GetParam().colour);
    tracker_.setTemplateSize(GetParam().side);
    tracker_.setModel(&model_);
  }

  const cv::Mat first_ = draw(kTarget);
  CorrFilterModel model_;
  CcTracker cc_{GetParam().linear, "CC"};
  CsfTracker csf_{"Csf"};
  // The cast gives both branches the common base type, so the reference binds to the member itself
  // and not to a copy.
  CorrTracker& tracker_ = GetParam().csf ? static_cast<CorrTracker&>(csf_) : cc_;
};

INSTANTIATE_TEST_SUITE_P(, CorrTrackers,
                         testing::Values(Variant{"GrayKernel", false, false, false, 64},
                                         Variant{"ColourKernel", false, false, true, 32},
                                         Variant{"GrayLinear", false, true, false, 64},
                                         Variant{"ColourLinear", false, true, true, 72},
                                         Variant{"Csf", true, false, false, 32}),
                         [](const auto& param) { return param.param.name; });

TEST_P(CorrTrackers, FollowAShift) {
  ASSERT_TRUE(tracker_.init(FourccBuffer(first_), kTarget, 0.3));
  ScoredRect rect(kTarget);
  EXPECT_TRUE(tracker_.detect(FourccBuffer(first_), rect, 3));
  EXPECT_EQ(rect.rect(), kTarget);
  EXPECT_NEAR(rect.score, 0.9, 0.1);  // the label's 1, less what regularisation takes

  // The shift is 3 template pixels right and 2 up, converted to frame units. Being whole template
  // pixels, it puts the peak on a grid point, so the rectangle can be compared exactly.
  const cv::Rect2d moved = kTarget + cv::Point2d(3 / tracker_.patch().scaleX,  //
                                                 -2 / tracker_.patch().scaleY);
  EXPECT_TRUE(tracker_.detect(FourccBuffer(draw(moved)), rect, 0));
  EXPECT_EQ(rect.rect(), moved);
  double peak = 0;
  // Asking for the score at the detected place must give the same numbers as the detection itself.
  EXPECT_DOUBLE_EQ(tracker_.psrOfRect(moved, &peak), tracker_.psr());
  EXPECT_EQ(peak, rect.score);

  EXPECT_FALSE(tracker_.detect(FourccBuffer(test::Scene(first_.size()).draw()), rect, 3));
}

TEST_P(CorrTrackers, LearnAtTheGivenRate) {
  const cv::Mat second = draw(kTarget, 2);
  const auto learnt = [&](double rate) {
    EXPECT_TRUE(tracker_.init(FourccBuffer(first_), kTarget, 0.3));
    EXPECT_TRUE(tracker_.update(FourccBuffer(second), kTarget, rate));
    std::vector<cv::Mat> terms;
    for (const cv::Mat& m : {model_.num, model_.den, model_.mx, model_.mxf, model_.mcf}) {
      // Copies of a cv::Mat share their data, and the next call trains the same model again, so
      // each term has to be cloned to survive.
      terms.push_back(m.clone());
    }
    return terms;
  };
  // Rate 0 keeps what the first frame taught and rate 1 leaves only the second frame. A negative
  // rate selects the default, 0.05. The order matters, since the checks after the loop need the
  // model as rate 1 left it.
  const auto before = learnt(0), byDefault = learnt(-1), after = learnt(1);
  for (size_t i = 0; i < before.size(); ++i) {
    const double change = cv::norm(before[i], after[i]);
    // The tolerance is relative to the distance between the two extremes. As the comparison is
    // strict, a term that rate 1 did not change at all would fail too.
    EXPECT_LT(cv::norm(byDefault[i], 0.95 * before[i] + 0.05 * after[i]), 1e-3 * change) << i;
  }
  // The features still held are those of the second frame, which the model now consists of; those
  // of the first frame must fit less well.
  EXPECT_NEAR(tracker_.modelScore(model_, false), 1, 1e-6);
  ASSERT_TRUE(tracker_.extractFeatures(FourccBuffer(first_), kTarget, false));
  EXPECT_LT(tracker_.modelScore(model_, true), 0.99);
}

TEST_P(CorrTrackers, RefuseWhatTheyCannotCutOrHaveNotLearnt) {
  const FourccBuffer frame(first_);
  const auto expectRefusal = [&](const cv::Rect2d& box) {
    ScoredRect rect(box);
    EXPECT_FALSE(tracker_.detect(frame, rect, 0));
    EXPECT_FALSE(tracker_.update(frame, box, 0.1));
    EXPECT_EQ(tracker_.psr(), 0);
  };
  expectRefusal(kTarget);
  // The box lies wholly off the frame. The failed init leaves the tracker as unready as before,
  // which the repeated refusal confirms.
  EXPECT_FALSE(tracker_.init(frame, {400, 0, 10, 10}, 0.3));
  expectRefusal(kTarget);

  // A target that is only partly off the frame can be learnt. From here on the refusals are due to
  // the boxes and not to a missing model.
  ASSERT_TRUE(tracker_.init(frame, {-10, -10, 40, 40}, 0));
  for (const cv::Rect2d& box : {cv::Rect2d(400, 0, 10, 10), cv::Rect2d(5, 5, 0, 0),
                                cv::Rect2d(NAN, 0, 9, 9), cv::Rect2d(0, 0, 1e300, 1e300)}) {
    expectRefusal(box);
  }
}

TEST(CcTracker, SmallTargetsGetMorePadding) {
  const cv::Mat image = draw(kTarget);
  CorrFilterModel model;
  CcTracker tracker(false, "CC");
  tracker.setTemplateSize(16);
  tracker.setModel(&model);
  // The factor is the padded width over the target's. For this target, 48 wide, size 0.5 gives
  // 92.4 pixels and size 0 gives 116.4.
  for (const auto& [size, factor] : {std::pair(0.5, 1.925), {0.2, 2.0356}, {0.0, 2.425}}) {
    ASSERT_TRUE(tracker.init(FourccBuffer(image), kTarget, size));
    EXPECT_NEAR(tracker.patch().padded.width / kTarget.width, factor, 1e-4);
  }
}

TEST(CcTracker, UpdateAndDetectSeesWhatItHasJustLearnt) {
  CorrFilterModel model;
  CcTracker tracker(false, "CC");
  tracker.setTemplateSize(32);
  tracker.setModel(&model);
  ASSERT_TRUE(tracker.init(FourccBuffer(draw(kTarget)), kTarget, 0.3));
  ScoredRect rect(kTarget);
  // The target has moved by 9, but the frame is learnt at the old rectangle first, at rate 1.
  // Detection then finds that same content where it was learnt and reports no motion; detecting
  // first would have followed the shift.
  EXPECT_TRUE(tracker.updateAndDetect(FourccBuffer(draw(kTarget + cv::Point2d(9, 0))), rect, 1));
  EXPECT_EQ(rect.rect(), kTarget);
}

TEST(CcTrackerRs, MeasuresGrowthAndShrinking) {
  CcTrackerRs tracker;
  tracker.setTemplateSize(64);
  ASSERT_TRUE(tracker.init(FourccBuffer(draw(kTarget)), kTarget, 0.3));
  for (const double factor : {0.85, 1.0, 1.2}) {
    ScoredRect rect(kTarget);
    const cv::Mat image = draw(tcv::scaleAboutCentre(kTarget, factor));
    // Here detect returns the measured scale, not a success flag.
    EXPECT_NEAR(tracker.detect(FourccBuffer(image), rect), factor, 0.06);
  }
}

TEST(CsfTracker, MergesAMapThatCoversEnoughOfThePatch) {
  const cv::Mat image = draw(kTarget);
  CorrFilterModel model;
  CsfTracker tracker("Csf");
  tracker.setTemplateSize(32);
  tracker.setModel(&model);
  ASSERT_TRUE(tracker.init(FourccBuffer(image), kTarget, 0.3));
  EXPECT_TRUE(tracker.findColorInPatch(4));
  EXPECT_FALSE(tracker.findColorInPatch(0));

  const cv::Mat map(64, 32, CV_8U, cv::Scalar(255));
  ScoredRect rect(kTarget);
  double psr = 0;
  // There is no response to merge with until a detection has run, so both calls fail.
  EXPECT_FALSE(tracker.merge(map, {}, {1, 1}));
  EXPECT_FALSE(tracker.detectMerged(rect, &psr));
  ASSERT_TRUE(tracker.detect(FourccBuffer(image), rect, 0));

  const cv::Rect2d padded = tracker.patch().padded;
  // Map pixels for one frame pixel, so that the 32 x 64 map covers the padded patch exactly. The
  // two axes have their own scales.
  const cv::Point2d scale(32 / padded.width, 64 / padded.height);
  for (const int uncovered : {0, 8}) {
    ASSERT_TRUE(tracker.merge(map, padded.tl() + cv::Point2d(uncovered / scale.x, 0), scale));
    // The merged response is three quarters correlation and one quarter map, with 255 counting as
    // 1. Columns the map does not reach get no share of it: with 8 uncovered, only columns 8 to 31
    // gain 0.25.
    cv::Mat expected = 0.75 * tracker.response();
    expected.colRange(uncovered, 32) += 0.25;
    EXPECT_LT(cv::norm(tracker.merged(), expected, cv::NORM_INF), 1e-6);
  }
  ASSERT_TRUE(tracker.detectMerged(rect, &psr));
  EXPECT_EQ(rect.rect(), kTarget);
  EXPECT_NEAR(rect.score, 0.75 * tracker.peak() + 0.25, 1e-6);

  // Refused are an empty map, one shrunk to a speck by its huge scale, and one covering 16 of the
  // 32 columns, where 24 were enough above. Each leaves the plain response as the merged one.
  EXPECT_FALSE(tracker.merge(cv::Mat(), padded.tl(), scale));
  EXPECT_FALSE(tracker.merge(map, {80, 60}, {1e30, 1e30}));
  EXPECT_FALSE(tracker.merge(map, padded.tl() + cv::Point2d(padded.width / 2, 0), scale));
  EXPECT_EQ(cv::norm(tracker.merged(), tracker.response()), 0);
}

TEST(CsfTracker, ShowsAMapAsATileOfColours) {
  // Three planes of 2 x 2 become blue, green and red, scaled by 255 and saturated.
  const cv::Mat features = (cv::Mat_<float>(6, 2) << 0.2, 0.2, 0.2, -0.1,  //
                            0.6, 0.6, 0.6, 0.6,                            //
                            1, 1, 1, 2);
  const cv::Mat shown = CsfTracker::toDisplay(features);
  ASSERT_EQ(shown.type(), CV_8UC3);
  ASSERT_EQ(shown.size(), cv::Size(2, 2));
  EXPECT_EQ(shown.at<cv::Vec3b>(0, 0), cv::Vec3b(51, 153, 255));
  // The corner holds -0.1, 0.6 and 2, so blue is clipped to 0 and red to 255.
  EXPECT_EQ(shown.at<cv::Vec3b>(1, 1), cv::Vec3b(0, 153, 255));

  // Tile 2 heads the second column.
  cv::Mat canvas(8, 8, CV_8UC3, cv::Scalar::all(7));
  cv::Mat expected = canvas.clone();
  shown.copyTo(expected(cv::Rect(4, 0, 2, 2)));
  CsfTracker::tileForDisplay(features, canvas, 2);
  EXPECT_EQ(cv::norm(canvas, expected, cv::NORM_INF), 0);
  // Tile 4 has no place on the 8 x 8 canvas: the call reports a bad argument and leaves the canvas
  // as it was.
  CsfTracker::tileForDisplay(features, canvas, 4);
  EXPECT_EQ(tcv::takeErrorCode(), tcv::kBadArgument);
  EXPECT_EQ(cv::norm(canvas, expected, cv::NORM_INF), 0);

  // A map that is not tall is shown in gray; one of two channels not at all.
  const cv::Mat gray = (cv::Mat_<uchar>(2, 3) << 0, 9, 80, 255, 1, 2);
  cv::Mat bgr;
  cv::cvtColor(gray, bgr, cv::COLOR_GRAY2BGR);
  EXPECT_EQ(cv::norm(CsfTracker::toDisplay(gray), bgr, cv::NORM_INF), 0);
  EXPECT_TRUE(CsfTracker::toDisplay(cv::Mat(4, 2, CV_32FC2, cv::Scalar::all(0.5))).empty());
  EXPECT_EQ(tcv::takeErrorCode(), tcv::kBadChannelCount);
}

TEST(Confidence, GrowsStricterWhileTheTargetIsLost) {
  const struct {
    double peak, psr;
    bool inside;
    int level;
    bool confident;
  } cases[] = {
      {0.1, 7.2, true, 0, true},   {0.1, 7.2, false, 0, false}, {0.0, 7.6, false, 0, true},
      {0.22, 6.5, true, 0, false}, {0.3, 8.3, false, 2, true},  {0.2, 9.0, true, 1, false},
      {0.3, 8.3, true, 3, false},  {0.3, 10.4, true, 3, false}, {0.3, 10.6, true, 3, true},
      {0.0, 20.5, false, 5, true}, {0.0, 20.5, true, 1, false},
  };
  // The loop variable must be a reference, because the row number printed on failure is its
  // distance from the start of the array. Among the rows, a psr of 7.2 passes at level 0 only
  // inside, 7.6 passes outside too, and at level 3 inside the limit lies between 10.4 and 10.6.
  for (const auto& c : cases) {
    EXPECT_EQ(isConfident(c.peak, c.psr, c.inside, c.level), c.confident) << &c - cases;
  }
}

}  // namespace
}  // namespace tolvane
