#include "tcv/imgproc/resize.h"

#include <opencv2/imgproc.hpp>

#include "tcv/imgproc/pyramids.h"
#include "test_images.h"

namespace tolvane::test {
namespace {

cv::Mat resized(const cv::Mat& src, const cv::Rect2d& rect, cv::Size size, int interpolation) {
  cv::Mat dst;
  tcv::resize(src, dst, rect, size, interpolation);
  return dst;
}

double position(double origin, double extent, int count, int i) {
  const double step = extent / count;
  return origin - 0.5 + step * 0.5 + step * i;
}

TEST(Resize, InterpolatesEachChannelInFixedPoint) {
  const cv::Rect2d rect(0.25, 1.5, 22.75, 8.5);
  for (const int cn : {1, 3}) {
    const cv::Mat src = randomImage({23, 10}, CV_8UC(cn));
    for (const cv::Size size : {cv::Size(9, 4), cv::Size(50, 21)}) {
      const cv::Mat expected = imageOf({size.width * cn, size.height}, [&](int i, int j) -> uchar {
        return naiveLinear(position(rect.y, rect.height, size.height, j), src.rows, [&](int y) {
          return naiveLinear(position(rect.x, rect.width, size.width, i / cn), src.cols,
                             [&](int x) -> int { return src.ptr(y, x)[i % cn]; });
        });
      });
      EXPECT_TRUE(same(resized(src, rect, size, tcv::kInterLinear), expected.reshape(cn)));
    }
    EXPECT_TRUE(same(resized(src, rect, {50, 4}, tcv::kInterArea),
                     resized(src, rect, {50, 4}, tcv::kInterLinear)));
  }
}

TEST(Resize, CopiesWholeElementsWhenNearestEvenInPlace) {
  const cv::Mat_<cv::Vec3w> src = randomImage({11, 7}, CV_16UC3, 0, 65536);
  const cv::Mat expected = imageOf(src.size(), [&](int i, int j) {
    return src(naiveNearest(position(0.5, 3, 7, j), 7), naiveNearest(position(1, 6.5, 11, i), 11));
  });
  cv::Mat image = src.clone();
  tcv::resize(image, image, {1, 0.5, 6.5, 3}, src.size(), tcv::kInterNearest);
  EXPECT_TRUE(same(image, expected));
}

TEST(Resize, CopiesWhenUnscaledAndAveragesWhenHalving) {
  const cv::Mat src = randomImage({20, 16}, CV_8UC1);
  EXPECT_TRUE(same(resized(src, {3, 2, 9, 5}, {9, 5}, 99), src({3, 2, 9, 5})));
  EXPECT_DEATH(resized(src, {3, 2, 9, 5}, {4, 5}, 99), "Unknown interpolation method");

  cv::Mat bySize, byFactors, means;
  tcv::resize(src, bySize, {10, 8});
  tcv::resize(src, byFactors, {}, 0.5, 0.5);
  tcv::halfSample(src, means);
  EXPECT_TRUE(same(bySize, means));
  EXPECT_TRUE(same(byFactors, means));
}

TEST(Resize, AveragesAreasThatEndWithinPixels) {
  const cv::Mat src = randomImage({20, 16}, CV_8UC3);
  cv::Mat doubled, expected;
  cv::resize(src, doubled, {}, 2, 2, cv::INTER_NEAREST);
  cv::resize(doubled({3, 1, 37, 30}), expected, {7, 4}, 0, 0, cv::INTER_AREA);
  EXPECT_TRUE(same(resized(src, {1.5, 0.5, 18.5, 15}, {7, 4}, tcv::kInterArea), expected, 1));
}

TEST(HalfSample, AveragesWhatThereIsOfEachBlock) {
  const cv::Mat src = (cv::Mat_<uchar>(3, 5) << 1, 2, 255, 255, 10,  //
                       3, 4, 255, 254, 13,                           //
                       0, 1, 20, 40, 77);
  cv::Mat half;
  tcv::halfSample(src, half);
  EXPECT_TRUE(same(half, (cv::Mat_<uchar>(2, 3) << 3, 255, 12, 1, 30, 77)));
}

}  // namespace
}  // namespace tolvane::test
