/*
 * Compares whole-matrix results of tcv::add, subtract and convertTo with values worked out by
 * hand. Integer sums wrap around within their depth while conversion saturates, so the tests
 * expect opposite behaviour at the ends of a range.
 */
#include "tcv/core/arithm.h"

#include "test_images.h"

namespace tolvane::test {
namespace {

TEST(Arithmetic, WrapsEightAndSixteenBits) {
  const struct {
    int depth;
    double a, b, sum, difference;
  } cases[] = {{CV_8U, 100, 200, 44, 156},
               {CV_8S, 127, 1, -128, 126},
               {CV_16U, 1, 65535, 0, 2},
               {CV_16S, -32768, 1, -32767, 32767},
               {CV_32F, 100, 200.5, 300.5, -100.5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.depth);
    const auto all = cv::Scalar::all;
    // A row holds 57 values, an odd count that no block of 2, 4, 8 or 16 divides.
    const auto filled = [&](double v) { return cv::Mat(2, 19, CV_MAKETYPE(c.depth, 3), all(v)); };
    cv::Mat out[5];
    tcv::add(filled(c.a), filled(c.b), out[0]);
    tcv::add(filled(c.a), all(c.b), out[1]);
    tcv::subtract(filled(c.a), filled(c.b), out[2]);
    tcv::subtract(filled(c.a), all(c.b), out[3]);
    tcv::subtract(all(c.a), filled(c.b), out[4]);
    for (int i = 0; i < 5; ++i)
      EXPECT_TRUE(same(out[i], filled(i < 2 ? c.sum : c.difference))) << i;
  }
}

TEST(Arithmetic, LeavesWhatIsOutsideTheMask) {
  cv::Mat values = cv::Mat_<uchar>{0, 5, 9};
  // Mask values 1 and 255 both select: -1 wraps 0 to 255 and takes 9 to 8, while the unselected 5
  // stays.
  tcv::add(values, cv::Scalar(-1), values, cv::Mat_<uchar>{1, 0, 255});
  EXPECT_TRUE(same(values, cv::Mat_<uchar>{255, 5, 8}));
}

TEST(ConvertTo, RoundsTiesAwayFromZeroAndSaturates) {
  cv::Mat values = cv::Mat_<float>{0.5f, 2.5f, -2.5f, 1e20f, -1e20f, NAN};
  tcv::convertTo(values, values, CV_8S);
  EXPECT_TRUE(same(values, cv::Mat_<schar>{1, 3, -3, 127, -128, 0}));
  // 0.5 * (2^26 + 3) + 1 is 2^25 + 2.5, a tie that goes up to 2^25 + 3. A float could not hold the
  // source value exactly.
  tcv::convertTo(cv::Mat_<int>{(1 << 26) + 3, 7}, values, -1, 0.5, 1);
  EXPECT_TRUE(same(values, cv::Mat_<int>{(1 << 25) + 3, 5}));
}

}  // namespace
}  // namespace tolvane::test
