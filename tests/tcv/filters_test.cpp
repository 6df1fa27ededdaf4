/*
 * Compares border handling, Sobel derivatives, box sums, corner responses and small separable
 * filters with slow references. Where the results should equal OpenCV's, OpenCV supplies the
 * reference; where the arithmetic wraps or truncates in its own way, the rules are spelled out
 * here in wider types. boxSums serves both the box filter and the corner tests, so a change to its
 * padding or layout affects both.
 */
#include <opencv2/imgproc.hpp>

#include "tcv/imgproc/border.h"
#include "tcv/imgproc/corner.h"
#include "tcv/imgproc/deriv.h"
#include "tcv/imgproc/smooth.h"
#include "test_images.h"

namespace tolvane::test {
namespace {

// In the last three sizes no pixel has all its neighbours inside the image, so extrapolation takes
// part in every result.
const cv::Size kSizes[] = {{37, 9}, {1, 5}, {5, 1}, {2, 2}};

TEST(Border, InterpolatesAsOpenCvDoes) {
  for (const int type : {cv::BORDER_REFLECT, cv::BORDER_WRAP, cv::BORDER_REFLECT_101}) {
    for (const int len : {1, 2, 5}) {
      // With lengths of at most 5, these positions lie several periods away on either side, so a
      // single reflection or wrap is not enough.
      for (int p = -12; p < 24; ++p) {
        EXPECT_EQ(tcv::borderInterpolate_(p, len, type), cv::borderInterpolate(p, len, type));
      }
    }
  }
  // Type 1 is OpenCV's BORDER_REPLICATE, which this function does not serve.
  EXPECT_DEATH(tcv::borderInterpolate_(-1, 5, 1), "Unknown/unsupported border type");
}

TEST(Border, PaintsAllButTheInside) {
  // The strips are top, bottom, left and right, and a negative one copies another side: in the
  // second case the right strip takes the left's 4, leaving 12 - 4 - 4 = 4 columns. Strips that
  // meet or exceed the image, even by INT_MAX, paint all of it.
  const std::pair<cv::Vec4i, cv::Rect> cases[] = {{{2, -1, -1, -1}, {2, 2, 8, 6}},
                                                  {{1, 3, 4, -1}, {4, 1, 4, 6}},
                                                  {{0, 1, 2, 0}, {2, 0, 10, 9}},
                                                  {{5, 5, 0, 0}, {}},
                                                  {{0, 0, INT_MAX, -1}, {}}};
  for (const auto& [strips, inside] : cases) {
    cv::Mat image(10, 12, CV_8UC2, cv::Scalar()), expected(10, 12, CV_8UC2, cv::Scalar(3, 4));
    expected(inside) = 0;
    tcv::fillBorder(image, strips[0], strips[1], strips[2], strips[3], {3, 4});
    EXPECT_TRUE(same(image, expected)) << strips;
  }
}

void expectSobel(const cv::Mat& actual, const cv::Mat& src, int depth, int aperture, int border) {
  ASSERT_EQ(actual.channels(), 2 * src.channels());
  // Output channel k belongs to source channel k / 2; even ones hold the x derivative and odd ones
  // the y derivative. Channel 3 is thus dy of source channel 1.
  for (int k = 0; k < actual.channels(); ++k) {
    cv::Mat channel, derivative, expected;
    cv::extractChannel(src, channel, k / 2);
    cv::Sobel(channel, expected, depth, 1 - k % 2, k % 2, aperture, 1, 0, border);
    cv::extractChannel(actual, derivative, k);
    EXPECT_TRUE(same(derivative, expected)) << src.size() << " channel " << k;
  }
}

TEST(Sobel, InterleavesBothDerivativesOfEachChannel) {
  for (const cv::Size size : kSizes) {
    for (const int type : {CV_8UC1, CV_8UC3}) {
      const cv::Mat src = randomImage(size, type);
      cv::Mat dst;
      for (const int depth : {CV_16S, CV_32F}) {
        tcv::Sobel3x3(src, dst, depth);
        expectSobel(dst, src, depth, 3, cv::BORDER_REFLECT_101);
      }
      tcv::Sobel5x5(src.clone(), dst, CV_16S, cv::BORDER_REPLICATE);
      expectSobel(dst, src, CV_16S, 5, cv::BORDER_REPLICATE);
    }
  }
}

// Exact sums, as one channel of doubles.
cv::Mat_<double> boxSums(const cv::Mat& src, int border) {
  cv::Mat padded, sums(src.size(), CV_64FC(src.channels()), cv::Scalar());
  src.convertTo(padded, CV_64F);
  // Border type 0, the constant border, is raised to BORDER_REPLICATE, so the reference expects
  // both types to give the same result.
  cv::copyMakeBorder(padded.clone(), padded, 1, 1, 1, 1,
                     std::max<int>(border, cv::BORDER_REPLICATE));
  // Adds nine copies of the padded image, each shifted by one place of the 3x3 neighbourhood. Step
  // 5 has offset (2, 1), which after the padding of one is the right-hand neighbour.
  for (int i = 0; i < 9; ++i) sums += padded({{i % 3, i / 3}, src.size()});
  // One channel means that channel k of pixel x ends up in column channels * x + k, which
  // naiveCorners relies on.
  return sums.reshape(1);
}

template <typename Dst>
void expectBoxFilter(const cv::Mat& src, bool normalize, int border) {
  const cv::Mat_<double> sums = boxSums(src, border);
  const cv::Mat expected = imageOf(sums.size(), [&](int x, int y) {
    if (std::is_floating_point_v<Dst>) return static_cast<Dst>(sums(y, x) / (normalize ? 9 : 1));
    // The sum is cut to 32 bits before the division, so the order matters. Nine values of 1e9 make
    // 9000000000, which wraps to 410065408 and then gives 45562823 as the mean. Unnormalized bytes
    // wrap once more: 9 * 255 = 2295 is stored as 247.
    const auto wrapped = static_cast<int32_t>(static_cast<int64_t>(sums(y, x)));
    return static_cast<Dst>(normalize ? wrapped / 9 : wrapped);
  });
  cv::Mat apart, inPlace = src.clone();
  tcv::boxFilter3x3(src, apart, expected.depth(), normalize, border);
  // Filtering in place must give the same result; overwriting a row that the next one still reads
  // would show up here.
  tcv::boxFilter3x3(inPlace, inPlace, expected.depth(), normalize, border);
  EXPECT_TRUE(same(apart.reshape(1), expected, std::is_floating_point_v<Dst> ? 1e-3 : 0));
  EXPECT_TRUE(same(inPlace, apart));
}

TEST(BoxFilter, WrapsAndTruncatesUnderEveryBorder) {
  for (const cv::Size size : kSizes) {
    for (int border = 0; border <= 4; ++border) {
      for (const bool normalize : {false, true}) {
        SCOPED_TRACE(testing::Message() << size << " border " << border << ' ' << normalize);
        expectBoxFilter<uint8_t>(randomImage(size, CV_8UC1), normalize, border);
        expectBoxFilter<uint16_t>(randomImage(size, CV_8UC2), normalize, border);
        expectBoxFilter<int16_t>(randomImage(size, CV_8UC1), normalize, border);
        // Nine values of this size can exceed 32 bits, which brings the wrapped sum into play.
        expectBoxFilter<int32_t>(randomImage(size, CV_32SC3, -1e9, 1e9), normalize, border);
        expectBoxFilter<float>(randomImage(size, CV_32FC1), normalize, border);
      }
    }
  }
}

// In 64 bits, cut to 32 where the responses wrap.
cv::Mat naiveCorners(const cv::Mat& src, const cv::Mat_<uchar>& mask, bool harris) {
  cv::Mat_<short> dx, dy;
  cv::Sobel(src, dx, CV_16S, 1, 0);
  cv::Sobel(src, dy, CV_16S, 0, 1);
  // An empty mask selects every pixel.
  const auto wanted = [&](int x, int y) { return mask.empty() || mask(y, x) != 0; };
  const cv::Mat products = imageOf(src.size(), [&](int x, int y) {
    // Border pixels and masked-out pixels contribute zero products, so the mask changes the sums
    // of neighbouring pixels as well as blanking its own.
    const bool interior = x > 0 && y > 0 && x < src.cols - 1 && y < src.rows - 1;
    // Rounds down, unlike integer division: -5 / 4.0 becomes -2, not -1. The largest derivative,
    // 1020, becomes 255, so a product is at most 65025.
    const int gx = cvFloor(dx(y, x) / 4.0), gy = cvFloor(dy(y, x) / 4.0);
    return interior && wanted(x, y) ? cv::Vec3i(gx * gx, gy * gy, gx * gy) : cv::Vec3i();
  });
  const cv::Mat_<double> sums = boxSums(products, cv::BORDER_REFLECT_101);
  return imageOf(src.size(), [&](int x, int y) {
    const auto mean = [&](int k) { return static_cast<int64_t>(sums(y, 3 * x + k)) / 9; };
    const int64_t a = mean(0), b = mean(1), c = mean(2);
    // The squared trace wraps to 32 bits before it is scaled. That happens as soon as a + b
    // exceeds 46340.
    const auto trace = static_cast<int64_t>(0.04 * static_cast<int32_t>((a + b) * (a + b)));
    // The second form halves a and b before multiplying, which loses odd bits: a = 3 and b = 5
    // give 4 * 1 * 2 = 8 instead of 15.
    const int64_t response = (harris ? a * b - trace : 4 * (a / 2) * (b / 2)) - c * c;
    return wanted(x, y) ? static_cast<int32_t>(response) : 0;
  });
}

TEST(Corners, FollowTheIntegerRulesWhereTheyWrapToo) {
  for (const cv::Size size : kSizes) {
    const cv::Mat noise = randomImage(size, CV_8UC1).clone();
    // Stripes two pixels wide at full contrast drive the x derivative to its limit of 1020, so the
    // squared trace leaves the 32-bit range.
    const cv::Mat stripes =
        imageOf(size, [](int x, int y) -> uchar { return (x + y / 4) & 2 ? 255 : 0; });
    for (const cv::Mat& src : {noise, stripes}) {
      for (const cv::Mat& mask : {cv::Mat(), randomImage(size, CV_8UC1, 0, 4)}) {
        cv::Mat response;
        tcv::cornerHarrisInt(src, response, mask, 4, 0.04, cv::BORDER_REFLECT_101);
        EXPECT_TRUE(same(response, naiveCorners(src, mask, true))) << size;
        tcv::cornerMinEigenValInt(src, response, mask, cv::BORDER_REFLECT_101);
        EXPECT_TRUE(same(response, naiveCorners(src, mask, false))) << size;
      }
    }
  }
}

TEST(Filter3x3f, ShrinksTheImageAlongEachKernel) {
  const cv::Mat src = randomImage({9, 6}, CV_32FC1);
  const cv::Vec3f difference(-1, 0, 1), skewed(0.5, 2, -0.25), identity(0, 1, 0);
  for (const auto& [useX, useY] : {std::pair(1, 1), std::pair(1, 0), std::pair(0, 1)}) {
    // A kernel costs one pixel at both ends of its axis, and a null kernel leaves that axis alone.
    // A 9x6 source shrinks to 7x4 with both kernels and to 7x6 with the horizontal one alone.
    const cv::Rect valid(useX, useY, src.cols - 2 * useX, src.rows - 2 * useY);
    cv::Mat actual(valid.size(), CV_32F), expected;
    // One float for each of the nine source columns.
    float buffer[9];
    tcv::filter3x3f(src.ptr<float>(), src.step, actual.ptr<float>(), actual.step, src.cols,
                    src.rows, useX ? skewed.val : nullptr, useY ? difference.val : nullptr, buffer);
    // The identity kernel stands in for a null one. The other two are asymmetric, so applying them
    // in reverse order would be noticed.
    cv::sepFilter2D(src, expected, CV_32F, useX ? skewed : identity, useY ? difference : identity);
    EXPECT_TRUE(same(actual, expected(valid), 1e-3));
  }
}

}  // namespace
}  // namespace tolvane::test
