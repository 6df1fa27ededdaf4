/*
 * Tests the colour segmentation that tells target from background pixel by pixel and fits
 * rectangles to the result. The fixture trains on a red square on green, which makes the
 * probability map two-valued, so coverage, means, densities and moves can be computed by hand.
 * Most tests then show the model a new picture, which fills the map, and query or adjust a
 * rectangle on it. Measurements such as coverage stay in the model and feed later calls, so the
 * order of calls matters.
 */
#include "tracker/seg.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "support/scene.h"
#include "tcv/core/geometry.h"

namespace tolvane {
namespace {

const cv::Size kSampleSize(60, 50);
const cv::Rect kTrained(18, 13, 24, 24);

// A picture with its histogram bins. The bins are computed once the patches are drawn, so both
// describe the same pixels.
struct Sample {
  explicit Sample(std::initializer_list<cv::Rect> patches, const cv::Scalar& colour = test::kRed)
      : bgr(kSampleSize, CV_8UC3, test::kGreen) {
    for (const cv::Rect& patch : patches) cv::rectangle(bgr, patch, colour, cv::FILLED);
    CompactHistogramParams::computeBinIndex(bgr, bins);
  }

  cv::Mat bgr;
  cv::Mat bins;
};

// Trained so that the probability is 255 on the target's colour and 0 on any other.
class Segmentation : public testing::Test {
 protected:
  Segmentation() {
    seg.init(18, 0.6);
    const Sample first({kTrained});
    EXPECT_TRUE(seg.train(first.bgr, first.bins, kTrained));
  }

  // The empty rectangle leaves the colour names out, and the map depends on the fine bins alone.
  void show(const Sample& sample) { ASSERT_TRUE(seg.calcProbability(sample.bgr, sample.bins, {})); }

  SegModel seg;
};

TEST_F(Segmentation, MeasuresHowMuchOfARectangleIsTarget) {
  EXPECT_EQ(seg.trainCoverage(), 1);
  const struct {
    cv::Rect target;
    double coverage, meanProb, threshold;
  } cases[] = {
      {{20, 20, 10, 10}, 1, 255, 180},
      {{25, 20, 10, 10}, 0.5, 255, 130},
      {{20, 20, 5, 1}, 0.05, 5 * 255 / 25.0, 130},  // too few pixels: a quarter of the area divides
      {{20, 20, 10, 8}, 0.8, 255, 153},
  };
  for (const auto& c : cases) {
    const Sample sample({c.target});
    ASSERT_TRUE(seg.evaluateRegion(sample.bgr, sample.bins, {20, 20, 10, 10})) << c.target;
    EXPECT_DOUBLE_EQ(seg.coverage(), c.coverage) << c.target;
    EXPECT_DOUBLE_EQ(seg.meanProb(), c.meanProb) << c.target;
    EXPECT_EQ(seg.threshold(), c.threshold) << c.target;
    // This mean is over the whole rectangle, unlike meanProb, so half coverage gives 127.5.
    EXPECT_DOUBLE_EQ(seg.meanProbAt({20, 20, 10, 10}), 255 * c.coverage) << c.target;
  }
  seg.blendTrainCoverage();
  // Uses the coverage of the last case: 0.95 * 1 + 0.05 * 0.8 = 0.99.
  EXPECT_DOUBLE_EQ(seg.trainCoverage(), 0.99);
}

TEST_F(Segmentation, DegenerateRectanglesFailAndChangeNothing) {
  // Blue was not in the training picture, so anything learnt from this sample would show up in the
  // histogram compared below.
  const Sample sample({kTrained}, test::kBlue);
  const cv::Mat learnt = seg.fgHist().clone();
  for (const cv::Rect2d& rect :
       {cv::Rect2d(20, 20, 0.4, 10), cv::Rect2d(30, 30, -10, -10), cv::Rect2d(70, 10, 10, 10),
        cv::Rect2d(-30, -30, 20, 20), cv::Rect2d(1e300, 1e300, 1e300, 1e300),
        cv::Rect2d(NAN, NAN, NAN, NAN)}) {
    SCOPED_TRACE(testing::Message() << rect);
    EXPECT_FALSE(seg.train(sample.bgr, sample.bins, rect));
    EXPECT_FALSE(seg.update(sample.bgr, sample.bins, rect, true));
    EXPECT_FALSE(seg.evaluate(rect));
    EXPECT_EQ(seg.coverage(), 0);
    EXPECT_EQ(seg.meanProbAt(rect), 0);
    cv::Rect2d moved = rect;
    EXPECT_EQ(seg.recentre(moved), 0);
    EXPECT_FALSE(seg.adjustSize(moved, 3));
  }
  EXPECT_EQ(cv::norm(learnt, seg.fgHist(), cv::NORM_INF), 0);
  // This target reaches 10 columns past the right edge of the 60-wide picture.
  EXPECT_FALSE(seg.update(sample.bgr, sample.bins, {50, 10, 20, 20}, true));
  EXPECT_TRUE(seg.densityMap(0, 10).empty());
  // A box wider than the map has no density, just like one of width 0.
  EXPECT_TRUE(seg.densityMap(61, 10).empty());
  EXPECT_FALSE(seg.calcProbability(sample.bgr({0, 0, 7, 7}), sample.bins({0, 0, 7, 7}), {}));
}

TEST_F(Segmentation, OnlyAFullBackgroundTakesInWhatWasMaskedAsTarget) {
  const Sample larger({tcv::inflate(kTrained, 3, 3)});
  // The evaluation comes first because it marks the red rim around the rectangle as target; the
  // first update then keeps the rim out of the background, and red stays certain.
  ASSERT_TRUE(seg.evaluateRegion(larger.bgr, larger.bins, kTrained));
  ASSERT_TRUE(seg.update(larger.bgr, larger.bins, kTrained, false));
  show(larger);
  EXPECT_EQ(seg.meanProbAt(kTrained), 255);

  // The rim is 324 of 2424 background pixels, and an eighth of the background is replaced.
  ASSERT_TRUE(seg.update(larger.bgr, larger.bins, kTrained, true));
  show(larger);
  EXPECT_NEAR(seg.meanProbAt(kTrained), 255 / (1 + 324 / 2424.0 / 8), 1);
}

TEST_F(Segmentation, ColourNamesFindATargetWhoseShadeHasChanged) {
  // Another fine bin, the same coarse one.
  const Sample shaded({kTrained}, cv::Scalar(20, 20, 240));
  show(shaded);
  EXPECT_EQ(seg.meanProbAt(kTrained), 0);
  // Passing the target's rectangle brings in the colour names, which still recognise the new shade
  // as the learnt colour.
  ASSERT_TRUE(seg.calcProbability(shaded.bgr, shaded.bins, kTrained));
  EXPECT_GT(seg.meanProbAt(kTrained), 180);
}

TEST_F(Segmentation, DensityMapIsTheWeightedSumOfThreeClippedBoxes) {
  show(Sample({{0, 0, 17, 9}, {30, 20, 30, 30}, {8, 35, 3, 4}}));
  const cv::Mat& probability = seg.probability();
  for (const cv::Size& size : {cv::Size(24, 24), cv::Size(21, 35), cv::Size(1, 9), kSampleSize}) {
    const int w = size.width;
    const int h = size.height;
    cv::Mat_<uint8_t> expected(kSampleSize);
    for (int y = 0; y < expected.rows; ++y) {
      for (int x = 0; x < expected.cols; ++x) {
        int sum = 0;
        for (int k = -1; k <= 1; ++k) {
          // The three boxes are a tenth smaller on each side, exact, and a tenth larger: for 24 x
          // 24 they measure 20, 24 and 28. Below 10 pixels the step is 0 and all three coincide.
          const cv::Rect box(x - w / 2 - k * (w / 10), y - h / 2 - k * (h / 10),
                             w + 2 * k * (w / 10), h + 2 * k * (h / 10));
          // Weights are fixed point with 20 fractional bits. For 24 x 24 the small box gets 2^20 /
          // (400 + 2 * 576) = 675. The area is taken before clipping, so density falls off towards
          // the borders.
          const int weight = (1 << 20) / (box.area() + 2 * std::max(box.area(), w * h));
          sum +=
              weight * static_cast<int>(cv::sum(probability(box & cv::Rect({}, kSampleSize)))[0]);
        }
        expected(y, x) = cv::saturate_cast<uint8_t>(sum >> 20);
      }
    }
    EXPECT_EQ(cv::norm(seg.densityMap(w, h), expected, cv::NORM_INF), 0) << size;
  }
}

TEST_F(Segmentation, RecentreClimbsOntoTheTargetAndKeepsTheFraction) {
  show(Sample({{30, 8, 20, 20}, {2, 44, 3, 3}}));
  cv::Rect2d rect(21.25, 15, 20, 20);
  EXPECT_GT(seg.recentre(rect), 10);
  // The move is 9 right and 7 up, in whole pixels, so the 0.25 survives. The 3 x 3 speck in the
  // far corner has no pull on it.
  EXPECT_EQ(rect, cv::Rect2d(30.25, 8, 20, 20));

  // Only the part on the map is centred on the mass: the 5 columns off it move the rect by 5, less
  // their whole half.
  show(Sample({{0, 10, 15, 20}}));
  rect = {-5, 14, 20, 20};
  seg.recentre(rect);
  EXPECT_EQ(rect, cv::Rect2d(-2, 10, 20, 20));
}

TEST_F(Segmentation, AdjustSizeMovesEachEdgeTowardTheTargetsOutline) {
  const struct {
    cv::Rect target;
    cv::Rect2d fitted;  // from kTrained
  } cases[] = {
      {{5, 2, 50, 45}, {13, 8, 34, 34}},     // five passes outward
      {{24, 19, 12, 12}, {23, 18, 14, 14}},  // five inward
      {{5, 19, 50, 31}, {13, 18, 29, 29}},   // the top in, the others out: 34 x 24, made square
  };
  for (const auto& c : cases) {
    show(Sample({c.target}));
    cv::Rect2d rect = kTrained;
    EXPECT_TRUE(seg.adjustSize(rect, 3)) << c.target;
    // Edges move one pixel a pass. In the last case the sides become 34 and 24, and their mean,
    // 29, is used for both while the top left corner stays.
    EXPECT_LT(cv::norm(rect.tl() - c.fitted.tl()) + cv::norm(rect.br() - c.fitted.br()), 1e-9)
        << c.target << rect;
  }
}

TEST_F(Segmentation, AdjustSizeTrustsAWeakContrastOnlyWithASureMask) {
  const struct {
    int targetPixels;  // of 400 measured: the mean probability is 2.55 times this
    double contrast;
    bool adjusts;
  } cases[] = {{95, 1.85, true}, {95, 1.8, false}, {93, 1.85, false}, {93, 1.95, true},
               {90, 2, false},   {90, 2.1, true},  {95, 20.1, false}};
  // The surer the mask, the less contrast is needed: at a mean of 242 a contrast of 1.85 is
  // enough, at 237 it is not but 1.95 is, and at 229.5 it takes more than 2. A contrast of 20.1 is
  // refused even with the surest mask.
  for (const auto& c : cases) {
    show(Sample({{20, 20, 10, 9}, {20, 29, c.targetPixels - 90, 1}}));
    // The mean used by the size adjustment comes from this call, so it has to come first. A
    // quarter of the area, 100 pixels, divides: 95 * 255 / 100 = 242.
    ASSERT_TRUE(seg.evaluate({15, 15, 20, 20}));
    cv::Rect2d rect(15, 15, 20, 20);
    EXPECT_EQ(seg.adjustSize(rect, c.contrast), c.adjusts) << c.targetPixels << ' ' << c.contrast;
  }
}

}  // namespace
}  // namespace tolvane
