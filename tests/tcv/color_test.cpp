/*
 * Checks tcv::cvtColor against two kinds of reference. Gray and YUV results are compared with
 * per-pixel integer formulas, because they must match to the last bit; channel reordering, HSV and
 * Lab are compared with OpenCV's own conversion. The codes are passed as plain numbers, which pins
 * their values as part of the interface.
 */
#include "tcv/imgproc/color.h"

#include <opencv2/imgproc.hpp>

#include "test_images.h"

namespace tolvane::test {
namespace {

cv::Mat converted(const cv::Mat& src, int code, int dcn = 0) {
  cv::Mat dst;
  tcv::cvtColor(src, dst, code, dcn);
  return dst;
}

cv::Mat byOpenCv(const cv::Mat& src, int code) {
  cv::Mat dst;
  cv::cvtColor(src, dst, code);
  return dst;
}

TEST(CvtColor, WeighsColoursInThirteenBits) {
  // The corners of the colour cube are where 16-bit lanes would overflow.
  cv::Mat_<cv::Vec3b> bgr = randomImage({67, 40}, CV_8UC3);
  // The bits of i choose which channels are lit. The products reach 510 and 1020, and the
  // conversion to bytes saturates them to 255.
  for (int i = 0; i < 8; ++i) bgr(0, i) = cv::Vec3i(i & 1, i & 2, i & 4) * 255;
  const cv::Mat gray = imageOf(bgr.size(), [&](int x, int y) { return naiveGray(bgr(y, x)); });
  const cv::Mat yuv = imageOf(bgr.size(), [&](int x, int y) -> cv::Vec3b {
    const int luma = naiveGray(bgr(y, x));
    // 128 * 8192 puts zero chroma at 128 and 4096 is half a unit, so the shift by 13 rounds. Where
    // blue equals the luma, the result is 1052672 >> 13 = 128.
    return cv::Vec3i(luma, ((bgr(y, x)[0] - luma) * 4605 + 128 * 8192 + 4096) >> 13,
                     ((bgr(y, x)[2] - luma) * 5820 + 128 * 8192 + 4096) >> 13);
  });

  for (const cv::Mat& blueFirst : {cv::Mat(bgr), byOpenCv(bgr, cv::COLOR_BGR2BGRA)}) {
    const cv::Mat redFirst =
        byOpenCv(bgr, blueFirst.channels() == 3 ? cv::COLOR_BGR2RGB : cv::COLOR_BGR2RGBA);
    // Each code's successor is the same conversion for red-first input. All of them run on three
    // and on four channels, so the source's channel count has to come from the image and not from
    // the code.
    for (const int code : {6, 10, 51, 55}) {
      EXPECT_TRUE(same(converted(blueFirst, code), code < 51 ? gray : yuv)) << code;
      EXPECT_TRUE(same(converted(redFirst, code + 1), code < 51 ? gray : yuv)) << code + 1;
    }
  }
}

TEST(CvtColor, RestoresColourFromEveryChroma) {
  const cv::Mat_<cv::Vec3b> yuv =
      imageOf({256, 256}, [](int u, int v) { return cv::Vec3b(u * 7 + v * 13, u, v); });
  const cv::Mat bgr = imageOf(yuv.size(), [&](int x, int y) { return naiveBgr(yuv(y, x)); });
  EXPECT_TRUE(same(converted(yuv, 53), bgr));
  EXPECT_TRUE(same(converted(yuv, 54), byOpenCv(bgr, cv::COLOR_BGR2RGB)));
  EXPECT_TRUE(same(converted(yuv, 57, 4), byOpenCv(bgr, cv::COLOR_BGR2BGRA)));
  EXPECT_TRUE(same(converted(yuv, 58, 4), byOpenCv(bgr, cv::COLOR_BGR2RGBA)));
}

TEST(CvtColor, SpreadsGrayOverThreeOrFourChannels) {
  cv::Mat image = randomImage({21, 3}, CV_8UC1);
  const cv::Mat bgra = byOpenCv(image, cv::COLOR_GRAY2BGRA);
  EXPECT_TRUE(same(converted(image, 8, 4), bgra));
  EXPECT_TRUE(same(converted(image, 9), bgra));
  // Source and destination are the same matrix while the channel count grows from one to three, so
  // the gray pixels must stay readable until they have been converted.
  tcv::cvtColor(image, image, 8);
  EXPECT_TRUE(same(image, byOpenCv(bgra, cv::COLOR_BGRA2BGR)));
}

TEST(CvtColor, TranslatesItsCodesForOpenCv) {
  const std::pair<int, int> codes[] = {{0, cv::COLOR_BGR2BGRA}, {1, cv::COLOR_BGRA2BGR},
                                       {2, cv::COLOR_BGR2RGBA}, {3, cv::COLOR_RGBA2BGR},
                                       {4, cv::COLOR_BGR2RGB},  {5, cv::COLOR_BGRA2RGBA},
                                       {41, cv::COLOR_BGR2HSV}, {42, cv::COLOR_RGB2HSV},
                                       {45, cv::COLOR_BGR2Lab}, {46, cv::COLOR_RGB2Lab}};
  for (const int type : {CV_8UC3, CV_8UC4}) {
    const cv::Mat image = randomImage({21, 3}, type);
    // The names on the right mention one channel count, but each code is tried on three- and
    // four-channel images and must agree with OpenCV for both.
    for (const auto& [ours, theirs] : codes) {
      EXPECT_TRUE(same(converted(image, ours), byOpenCv(image, theirs))) << ours;
    }
  }
  // Lab accepts floats, here between 0 and 1, whereas the HSV code insists on bytes.
  const cv::Mat floats = randomImage({5, 3}, CV_32FC3, 0, 1);
  EXPECT_TRUE(same(converted(floats, 45), byOpenCv(floats, cv::COLOR_BGR2Lab)));
  EXPECT_DEATH(converted(floats, 41), "depth == CV_8U");
  EXPECT_DEATH(converted(floats, 40), "Unknown/unsupported color conversion code");
}

}  // namespace
}  // namespace tolvane::test
