// The colour model of every tracker: integer histograms over 8-bit three-channel colours, and how
// they are built, smoothed, blended, compared and projected back onto an image.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <opencv2/core/mat.hpp>

namespace tolvane {

// A CV_32S matrix that holds a double, the normaliser, followed by the unsigned bins. As with any
// matrix, assignment shares the data and copyTo copies it. Builders and `blend` write in place, so
// all that share a histogram see it learn.
class CompactHistogram : public cv::Mat {
 public:
  using cv::Mat::Mat;
  using cv::Mat::operator=;

  // Zeroes the normaliser and the bins of a bin code, in the present buffer if that fits.
  template <typename Code>
  void reset() {
    create(Code::matrixSize(), CV_32S);
    std::fill_n(ptr<uint32_t>(), kNormaliserWords + Code::kBinCount, 0);
  }

  int binCount() const { return rows * cols - kNormaliserWords; }
  uint32_t* bins() { return ptr<uint32_t>() + kNormaliserWords; }
  const uint32_t* bins() const { return ptr<uint32_t>() + kNormaliserWords; }

  // Calls visit(index) for every bin that is not 0. A target has few colours, so whole groups of
  // bins are passed over at once.
  template <typename Visitor>
  void forEachOccupiedBin(Visitor visit) const {
    constexpr int kGroup = 8;
    const uint32_t* counts = bins();
    for (int first = 0, end = binCount(); first < end; first += kGroup) {
      uint64_t pairs[kGroup / 2];
      std::memcpy(pairs, counts + first, sizeof(pairs));
      if ((pairs[0] | pairs[1] | pairs[2] | pairs[3]) == 0) continue;
      for (int bin = first; bin < first + kGroup; ++bin) {
        if (counts[bin] != 0) visit(bin);
      }
    }
  }

  // The reciprocal of the histogram's mass.
  double normaliser() const;
  void setNormaliser(double value);

 private:
  static constexpr int kNormaliserWords = sizeof(double) / sizeof(uint32_t);
};

// Bin codes: 16 levels of the first two channels and 2^kThirdBits of the third, in memory order.
template <int kThirdBits, int kRows>
struct BinCode {
  static constexpr int kThirdLevels = 1 << kThirdBits;
  static constexpr int kBinCount = 16 * 16 * kThirdLevels;

  static cv::Size matrixSize() { return {(kBinCount + 2) / kRows, kRows}; }

  // For integers, and for vectors of 16-bit lanes.
  template <typename T>
  static T binOf(T c0, T c1, T c2) {
    return (c0 >> 4) << (4 + kThirdBits) | (c1 >> 4) << kThirdBits | c2 >> (8 - kThirdBits);
  }
  static int binOf(const uint8_t* pixel) { return binOf<int>(pixel[0], pixel[1], pixel[2]); }
};
using BinCode2048 = BinCode<3, 50>;
using BinCode4096 = BinCode<4, 2>;

struct CompactHistogramParams {
  enum Option : int { kSmooth = 1, kNormalizeToTotal = 2 };
  static constexpr int kDefaultTotal = 0x7fff;

  // Turns a CV_8UC3 image into a CV_16S image of bin indices, to be histogrammed many times.
  static void computeBinIndex(const cv::Mat& image, cv::Mat& index);

  // `image` is CV_8UC3 or a bin-index image. With a mask (CV_8U) only its non-zero pixels count.
  void computeCompactHistogram(CompactHistogram& hist, const cv::Mat& image,
                               const cv::Mat& mask = cv::Mat()) const;

  // `out` (CV_8U) receives the foreground's share, 0 to 255, of each pixel's bin. The two
  // histograms are to have the same mass.
  template <typename Code = BinCode2048>
  static void computeBackProject(const CompactHistogram& histFG, const CompactHistogram& histBG,
                                 const cv::Mat& image, cv::Mat& out);

  // A [1 2 1] / 4 filter along each colour axis. `scratch` holds a copy of the bins and is spoilt.
  static void smoothHistogram(uint32_t* scratch, uint32_t* bins);

  // Applies the options to freshly counted bins of that mass, and sets the normaliser.
  template <typename Code = BinCode2048>
  void finishHistogram(CompactHistogram& hist, int mass) const;

  int options = kNormalizeToTotal;
  int total = kDefaultTotal;
};

// The same operations over 4096 bins.
void computeBinIndex4096(const cv::Mat& image, cv::Mat& index);
void computeHistogram4096(const CompactHistogramParams& params, CompactHistogram& hist,
                          const cv::Mat& image, const cv::Mat& mask = cv::Mat());
void smoothHistogram4096(uint32_t* scratch, uint32_t* bins);

// Rescales the bins to sum to 1 / normaliser, less what truncating each of them loses.
void normalizeToTotal(CompactHistogram& hist);

// Moves `dst` toward `src` by 2^-shift and keeps its total.
void blend(const CompactHistogram& src, CompactHistogram& dst, int shift);

// The Bhattacharyya coefficient: 1 for equal histograms, 0 for disjoint ones.
double compare(const CompactHistogram& hist1, const CompactHistogram& hist2);

// The sum of absolute differences, scaled like `compare`: 0 for equal histograms, 2 for disjoint.
double compareWithSAD(const CompactHistogram& hist1, const CompactHistogram& hist2);

}  // namespace tolvane
