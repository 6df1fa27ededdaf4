#include "tcv/utils/align_rect.h"
#include "tcv/utils/gaussian.h"
#include "tcv/utils/hanning.h"
#include "tcv/utils/template_size.h"
#include "test_images.h"

namespace tolvane::test {
namespace {

TEST(Windows, HannIsTheProductOfItsAxes) {
  const cv::Mat expected = (cv::Mat_<float>(3, 4) << 0, 0, 0, 0, 0, 0.75, 0.75, 0, 0, 0, 0, 0);
  EXPECT_TRUE(same(tcv::hanningWindow2D(4, 3), expected));
  EXPECT_TRUE(same(tcv::hanningWindow1D(1), cv::Mat_<float>{1.0f}));
}

TEST(Windows, GaussianPeaksAtHalfItsLength) {
  cv::Mat bell;
  tcv::gaussian2D(bell, CV_64F, {5, 4}, 0.5);
  const cv::Mat expected = imageOf({5, 4}, [](int x, int y) {
    return std::exp(-0.5 * ((x - 2) * (x - 2) + (y - 2) * (y - 2)));
  });
  EXPECT_TRUE(same(bell, expected, 1e-15));
  tcv::gaussian1D(bell, CV_32F, 5, 0.5);
  EXPECT_TRUE(same(bell, cv::Mat_<float>(expected.row(2))));
  tcv::gaussian1D(bell, CV_32F, 1, 0);
  EXPECT_EQ(bell.at<float>(0), 1);
}

TEST(AlignRect, SnapsEdgesWithoutLeavingTheImage) {
  cv::Rect r;
  tcv::expandRectToEven(r, {3, 3, 10, 10}, 100, 100, 2);
  EXPECT_EQ(r, cv::Rect(0, 0, 14, 14));
  tcv::expandRectToEven(r, {90, 41, INT_MAX, 10}, 101, 55, 5);
  EXPECT_EQ(r, cv::Rect(84, 36, 16, 18));
  tcv::alignRectX8Y2(r, {13, 5, 20, 11}, 640, 480);
  EXPECT_EQ(r, cv::Rect(16, 4, 16, 12));
  tcv::alignRectX8Y2(r, {-3, -3, 200, 200}, 101, 55);
  EXPECT_EQ(r, cv::Rect(0, 0, 96, 54));
  tcv::alignRectToEven(r, {-3, 5, 10, 11});
  EXPECT_EQ(r, cv::Rect(-4, 4, 10, 12));
}

TEST(TemplateSize, HasAWidthOfWholeEightsAndKeepsTheAspect) {
  const std::pair<cv::Size, cv::Size> cases[] = {
      {{100, 50}, {88, 44}}, {{10, 10}, {8, 8}}, {{12, 6}, {16, 8}}, {{3, 50}, {}}, {{}, {}}};
  cv::Size size;
  for (const auto& [target, expected] : cases) {
    tcv::templateSize(size, target.width, target.height, 64);
    EXPECT_EQ(size, expected) << target;
  }
  tcv::templateSizeForScale(size, 100, 50, 0.5, 2);
  EXPECT_EQ(size, cv::Size(48, 96));
}

TEST(TemplateSize, ResizesTheExpandedRegion) {
  cv::Mat image(80, 200, CV_8UC1, cv::Scalar(0)), patch;
  image({10, 10, 100, 50}) = 9;
  cv::Rect expanded;
  double scale = 0;
  EXPECT_FALSE(tcv::resizeToTemplate(image, {0, 0, 3, 50}, 64, patch, nullptr));
  ASSERT_TRUE(tcv::resizeToTemplate(image, {15, 15, 92, 42}, 4, 64, expanded, patch, &scale));
  EXPECT_EQ(expanded, cv::Rect(10, 10, 100, 50));
  EXPECT_EQ(scale, 128.0f / 150);
  EXPECT_TRUE(same(patch, cv::Mat(44, 88, CV_8UC1, cv::Scalar(9))));
}

}  // namespace
}  // namespace tolvane::test
