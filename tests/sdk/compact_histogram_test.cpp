/*
 * Checks colour histograms with integer counts and a separate normaliser, and the kernel-weighted
 * variant built around a point. Counting is compared with plain loops; smoothing, blending,
 * comparison and back projection are compared with values worked out by hand. histogramOf and
 * countsOf convert between a histogram and a sparse map, so that an expectation names only the
 * bins in use.
 */
#include <map>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "CompactHistogram.h"
#include "LocalWeightedHistogram.h"

namespace tolvane {
namespace {

using Counts = std::map<int, uint32_t>;

// The mass is given apart from the counts because the normaliser is stored, not derived from the
// bins.
CompactHistogram histogramOf(const Counts& counts, double mass) {
  CompactHistogram hist;
  hist.reset<BinCode2048>();
  for (const auto& [bin, count] : counts) hist.bins()[bin] = count;
  hist.setNormaliser(1 / mass);
  return hist;
}

Counts countsOf(const CompactHistogram& hist) {
  Counts counts;
  for (int bin = 0; bin < hist.binCount(); ++bin) {
    // Empty bins are left out, as a stored zero would make the map differ from one that lacks the
    // key.
    if (hist.bins()[bin] != 0) counts[bin] = hist.bins()[bin];
  }
  return counts;
}

TEST(CompactHistogram, CountsColoursAndBinIndicesAlikeInBothCodes) {
  cv::Mat whole(23, 41, CV_8UC3);
  cv::Mat wholeMask(whole.size(), CV_8U);
  cv::RNG rng(1);
  rng.fill(whole, cv::RNG::UNIFORM, 0, 256);
  // Values run from 0 to 2, so that any nonzero mask value has to count, not just 1 or 255.
  rng.fill(wholeMask, cv::RNG::UNIFORM, 0, 3);
  // Image and mask are views with different offsets into larger matrices, so their rows are not
  // contiguous and code that ignores the row step would miscount.
  const cv::Mat image = whole(cv::Rect(1, 2, 37, 19));
  const cv::Mat mask = wholeMask(cv::Rect(2, 1, 37, 19));

  Counts coarse;
  Counts fine;
  for (int y = 0; y < image.rows; ++y) {
    for (int x = 0; x < image.cols; ++x) {
      const auto& c = image.at<cv::Vec3b>(y, x);
      if (mask.at<uint8_t>(y, x) == 0) continue;
      // 16 x 16 x 8 levels make 2048 bins: white gives 15 * 128 + 15 * 8 + 7 = 2047. The finer
      // code keeps 16 levels of the third channel and ends at 4095.
      ++coarse[c[0] / 16 * 128 + c[1] / 16 * 8 + c[2] / 32];
      ++fine[c[0] / 16 * 256 + c[1] / 16 * 16 + c[2] / 16];
    }
  }

  const CompactHistogramParams plain{0, 0};
  cv::Mat index;
  CompactHistogram hist;
  CompactHistogramParams::computeBinIndex(image, index);
  for (const cv::Mat& input : {image, index}) {
    plain.computeCompactHistogram(hist, input, mask);
    EXPECT_EQ(countsOf(hist), coarse);
    EXPECT_DOUBLE_EQ(hist.normaliser(), 1.0 / cv::countNonZero(mask));
  }
  computeBinIndex4096(image, index);
  for (const cv::Mat& input : {image, index}) {
    computeHistogram4096(plain, hist, input, mask);
    EXPECT_EQ(countsOf(hist), fine);
  }

  // With nothing counted the normaliser becomes 1 rather than the inverse of zero.
  plain.computeCompactHistogram(hist, image, cv::Mat::zeros(image.size(), CV_8U));
  EXPECT_EQ(countsOf(hist), Counts{});
  EXPECT_EQ(hist.normaliser(), 1);
}

TEST(CompactHistogram, NormalisesToItsTotalByTruncating) {
  CompactHistogram hist;
  // Three of four entries are 0, so the bins get 0.75 and 0.25 of 32767, that is 24575.25 and
  // 8191.75, both cut down. One unit is lost, which is why comparing the histogram with itself
  // falls just short of 1.
  CompactHistogramParams().computeCompactHistogram(hist, cv::Mat_<int16_t>({0, 2047, 0, 0}));
  EXPECT_EQ(countsOf(hist), (Counts{{0, 24575}, {2047, 8191}}));
  EXPECT_DOUBLE_EQ(compare(hist, hist), 32766.0 / 32767);
}

TEST(CompactHistogram, SmoothsAlongAllThreeAxes) {
  const auto smoothed = [](const Counts& counts) {
    CompactHistogram hist = histogramOf(counts, 1);
    CompactHistogramParams{CompactHistogramParams::kSmooth, 0}.finishHistogram(hist, 1);
    return countsOf(hist);
  };
  // Cell (5, 7, 3) is away from the border on each axis, so no part of the spread is cut off.
  const int middle = 5 * 128 + 7 * 8 + 3;
  Counts spread;
  for (int i = -1; i <= 1; ++i) {
    for (int j = -1; j <= 1; ++j) {
      for (int k = -1; k <= 1; ++k) {
        // Weights of 1/4, 1/2, 1/4 along each axis leave 64 / 8 = 8 in the middle and halve it for
        // each axis on which a bin is one off. The 27 bins still add up to 64.
        spread[middle + i * 128 + j * 8 + k] = 8 >> (std::abs(i) + std::abs(j) + std::abs(k));
      }
    }
  }
  EXPECT_EQ(smoothed({{middle, 64}}), spread);

  // Of two equal halves, the lower neighbour truncates its own and the upper one rounds it.
  Counts ridge;
  Counts rounded;
  // The same content in each group of eight bins is constant along the first two axes, so only the
  // third one changes it.
  for (int first = 0; first < 2048; first += 8) {
    ridge[first + 4] = 2;
    rounded[first + 4] = rounded[first + 5] = 1;
  }
  EXPECT_EQ(smoothed(ridge), rounded);
}

TEST(CompactHistogram, BlendsInPlaceAndWithoutOverflow) {
  CompactHistogram model = histogramOf({{1, 1024}}, 1024);
  const CompactHistogram sharer = model;
  blend(histogramOf({{9, 1024}}, 1024), model, 2);
  // The copy shares its bins with the model, so it sees the blend. A rate of 2 takes a quarter of
  // the new histogram: 1024 becomes 768 and 256.
  EXPECT_EQ(countsOf(sharer), (Counts{{1, 768}, {9, 256}}));

  // Weighted by 32767 of 32768, the larger count would reach about 4.36e9, more than 32 bits hold.
  // Blending equal histograms must give the same counts back.
  const Counts heavy{{1, 133000}, {2, 447}};
  model = histogramOf(heavy, 133447);
  blend(histogramOf(heavy, 133447), model, 15);
  EXPECT_EQ(countsOf(model), heavy);
}

TEST(CompactHistogram, ComparesDistributionsOfAnyMass) {
  const CompactHistogram a = histogramOf({{3, 360000}, {700, 640000}}, 1e6);
  const CompactHistogram b = histogramOf({{3, 6400}, {700, 3600}}, 1e4);
  const CompactHistogram disjoint = histogramOf({{4, 1000000}}, 1e6);
  EXPECT_DOUBLE_EQ(compare(a, a), 1);
  // The shares are 0.36 and 0.64 against 0.64 and 0.36; the roots of their products are 0.48 each,
  // 0.96 together.
  EXPECT_DOUBLE_EQ(compare(a, b), 0.96);
  EXPECT_EQ(compare(a, disjoint), 0);
  EXPECT_EQ(compareWithSAD(a, a), 0);
  EXPECT_DOUBLE_EQ(compareWithSAD(a, disjoint), 2);
}

TEST(CompactHistogram, BackProjectsTheForegroundsShare) {
  cv::Mat out;
  CompactHistogramParams::computeBackProject(histogramOf({{0, 5}, {2, 9}}, 14),
                                             histogramOf({{1, 5}, {2, 9}}, 14),
                                             cv::Mat_<int16_t>({0, 1, 2, 3}), out);
  // Bin 2 is equally strong in both, and half of 255 is truncated to 127. Bin 3 is empty in both
  // and gives 0.
  EXPECT_EQ(std::vector<uint8_t>(out), (std::vector<uint8_t>{255, 0, 127, 0}));
}

TEST(LocalWeightedHistogram, KernelsHaveTheirKnownMass) {
  LocalWeightedHistogram weighted;
  for (const auto& [side, sum] : {std::pair{24, 75043}, {32, 133447}, {0, 0}}) {
    weighted.init(side, 0.65);
    EXPECT_EQ(weighted.kernelSum, sum);
  }
}

TEST(LocalWeightedHistogram, WeighsWhatPartOfTheWindowIsInTheImage) {
  cv::Mat_<int16_t> index(30, 40);
  cv::RNG(2).fill(index, cv::RNG::UNIFORM, 0, 2048);
  LocalWeightedHistogram weighted;
  weighted.init(24, 0.65);

  for (const cv::Point centre : {cv::Point(20, 15), {0, 0}, {39, 29}, {12, 25}, {-50, 3}}) {
    SCOPED_TRACE(centre);
    Counts expected;
    cv::Mat_<int16_t> expectedPatch(24, 24, int16_t{-1});
    for (int y = 0; y < 24; ++y) {
      for (int x = 0; x < 24; ++x) {
        // The even window reaches 12 pixels to the left and above, but only 11 to the right and
        // below.
        const cv::Point pixel = centre + cv::Point(x - 12, y - 12);
        if (!pixel.inside({0, 0, index.cols, index.rows})) continue;
        expectedPatch(y, x) = index(pixel);
        expected[index(pixel)] += weighted.kernel.at<uint8_t>(y, x);
      }
    }
    CompactHistogram hist;
    cv::Mat patch;
    weighted.computeHistogram(hist, index, centre, &patch);
    EXPECT_EQ(countsOf(hist), expected);
    // The normaliser stays that of the whole kernel even if part of the window, or all of it as at
    // (-50, 3), is outside. A cut window therefore sums to less than 1.
    EXPECT_DOUBLE_EQ(hist.normaliser(), 1.0 / 75043);
    EXPECT_EQ(cv::norm(patch, expectedPatch, cv::NORM_INF), 0);
  }
}

}  // namespace
}  // namespace tolvane
