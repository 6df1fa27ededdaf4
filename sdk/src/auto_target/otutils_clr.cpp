/*
 * Describes image areas by coarse colour histograms and derives from them how target-like each
 * pixel is. analyzeTargetColors splits the image into superpixels, gathers reference colours from
 * the target box and the superpixels that dominate it, and gives all pixels of a superpixel the
 * same score for their resemblance to those references. Apart from that, smoothBySideFilter evens
 * out areas while sparing the edges between them, and compareDiff measures how far two images
 * differ at each pixel. The functions share no state.
 */
#include "auto_target/otutils_clr.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

#include <opencv2/imgproc.hpp>

#include "auto_target/slic.h"
#include "tcv/base/alloc.h"
#include "tcv/base/error.h"
#include "tcv/core/geometry.h"

namespace tolvane {
namespace {

constexpr int kSlicIterations = 6;
constexpr int kSuperpixelCount = 50;
constexpr double kSuperpixelCompactness = 40.0;

// Eight bins for each channel, side by side.
struct ChannelHistogram {
  std::array<int, 24> bins{};

  void add(const cv::Vec3b& pixel) {
    // A value of 200 in channel 1 falls into bin 8 + 6 = 14.
    for (int channel = 0; channel < 3; ++channel) ++bins[8 * channel + (pixel[channel] >> 5)];
  }

  // Makes areas of different size comparable. Each pixel adds three counts, one for each channel,
  // so the total is three times the area; the floor of 1 covers an empty histogram.
  void scaleToThousandths() {
    const int total = std::max(std::accumulate(bins.begin(), bins.end(), 0), 1);
    // The product is formed in 64 bits because a bin of more than about 2.1 million pixels times
    // 1000 would overflow an int.
    for (int& bin : bins) bin = static_cast<int>(int64_t{bin} * 1000 / total);
  }

  // Exact: sums of products of thousandths stay below 2^24.
  float dot(const ChannelHistogram& other) const {
    return static_cast<float>(std::inner_product(bins.begin(), bins.end(), other.bins.begin(), 0));
  }
};

// Near 1 for the same mix of colours and 0 for histograms without a common bin, as no bin is
// negative. The added 1 keeps the division defined when a histogram is empty.
float cosine(const ChannelHistogram& a, const ChannelHistogram& b) {
  return a.dot(b) / std::sqrt(1 + a.dot(a) * b.dot(b));
}

ChannelHistogram histogramOfBox(const cv::Mat& image, const cv::Rect& box) {
  ChannelHistogram histogram;
  // The box is not clipped here, so it must lie inside the image.
  for (int y = 0; y < box.height; ++y) {
    const auto* row = image.ptr<cv::Vec3b>(box.y + y) + box.x;
    for (int x = 0; x < box.width; ++x) histogram.add(row[x]);
  }
  histogram.scaleToThousandths();
  return histogram;
}

tcv::Vector<ChannelHistogram> histogramsOfLabels(const cv::Mat& image, const cv::Mat& labels,
                                                 int labelCount) {
  tcv::Vector<ChannelHistogram> histograms(labelCount);
  for (int y = 0; y < image.rows; ++y) {
    const auto* row = image.ptr<cv::Vec3b>(y);
    const int* labelRow = labels.ptr<int>(y);
    // Labels index the histograms directly and must therefore run from 0 to `labelCount` - 1.
    for (int x = 0; x < image.cols; ++x) histograms[labelRow[x]].add(row[x]);
  }
  for (ChannelHistogram& histogram : histograms) histogram.scaleToThousandths();
  return histograms;
}

// Colours that stand for the target, with the number of pixels that speak for them.
struct Reference {
  ChannelHistogram histogram;
  int weight;
};

// The box, its inner part, and the superpixels that dominate the two.
tcv::Vector<Reference> collectReferences(const cv::Mat& image, const cv::Rect& box,
                                         const cv::Mat& labels,
                                         const tcv::Vector<ChannelHistogram>& superpixels) {
  tcv::Vector<Reference> references;
  tcv::Vector<int> votes(superpixels.size());
  for (const cv::Rect& part : {box, tcv::inflate(box, -(box.width / 6), -(box.height / 6))}) {
    references.push_back({histogramOfBox(image, part), part.area()});
    for (int y = 0; y < part.height; ++y) {
      const int* labelRow = labels.ptr<int>(part.y + y) + part.x;
      // Pixels of the inner part lie in both rectangles and so vote twice, which favours
      // superpixels in the middle of the box.
      for (int x = 0; x < part.width; ++x) ++votes[labelRow[x]];
    }
  }
  // A superpixel becomes a reference when it has more than half the votes of the leading one: with
  // 300 votes in the lead, 151 are enough and 150 are not. There must be at least one label, or
  // there is no maximum to read.
  const int threshold = tcv::roundToInt(0.5 * *std::max_element(votes.begin(), votes.end()));
  for (size_t label = 0; label < votes.size(); ++label) {
    if (votes[label] > threshold) references.push_back({superpixels[label], votes[label]});
  }
  return references;
}

// 0 to 255.
int resemblance(const ChannelHistogram& histogram, const tcv::Vector<Reference>& references) {
  float sum = 0;
  int totalWeight = 0;
  for (const Reference& reference : references) {
    sum += static_cast<float>(reference.weight) * cosine(histogram, reference.histogram);
    totalWeight += reference.weight;
  }
  // The mean similarity, weighted by pixels: 0.9 at weight 300 and 0.5 at weight 100 give 0.8, or
  // about 204.
  return tcv::truncToInt(sum * 255 / static_cast<float>(std::max(totalWeight, 1)));
}

// The side filter's value for the pixel at `pIntImgy`, its place in the plane's integral image.
inline uchar getIntegalAverage(const int* pIntImgy, ptrdiff_t stride, int radius, int value) {
  // Sums the square of side `radius` whose top left pixel belongs to `corner`. An integral entry
  // covers what lies above and to the left of its pixel, so the lower right square starts with the
  // pixel itself, while the others end before its row, its column or both.
  const auto blockFrom = [&](const int* corner) {
    const int* below = corner + radius * stride;
    return below[radius] - below[0] - corner[radius] + corner[0];
  };
  const int upperLeft = blockFrom(pIntImgy - radius * stride - radius);
  const int upperRight = blockFrom(pIntImgy - radius * stride);
  const int lowerLeft = blockFrom(pIntImgy - radius);
  const int lowerRight = blockFrom(pIntImgy);

  const int area = radius * radius;
  // Comparing sums with the pixel's value times the area saves a division for each candidate.
  const int own = area * value;
  int best = upperLeft;
  // The half-sides are averages of two squares, so that all eight candidates cover the same area.
  // With radius 2, a value of 100 and squares of 100, 380, 90 and 120, the sum nearest to 400 is
  // 380, and the pixel becomes 95. The side across an edge is thus left out of the mean.
  for (const int sum : {upperRight, lowerLeft, lowerRight, (upperLeft + upperRight) >> 1,
                        (lowerLeft + lowerRight) >> 1, (upperLeft + lowerLeft) >> 1,
                        (upperRight + lowerRight) >> 1}) {
    best = std::abs(sum - own) < std::abs(best - own) ? sum : best;
  }
  return static_cast<uchar>(best / area);
}

// One pass over a plane that is padded by the radius.
void filterPlane(cv::Mat& plane, int radius, cv::Mat& integral) {
  // Taken before any pixel is rewritten, so the plane can be filtered in place: the means come
  // from the state before the pass, and each pixel's own value is read before it is replaced.
  cv::integral(plane, integral, CV_32S);
  const auto stride = static_cast<ptrdiff_t>(integral.step1());
  const int end = plane.cols - radius;
  for (int y = radius; y < plane.rows - radius; ++y) {
    uchar* row = plane.ptr(y);
    const int* sums = integral.ptr<int>(y);
    for (int x = radius; x < end; ++x) row[x] = getIntegalAverage(sums + x, stride, radius, row[x]);
  }
}

}  // namespace

cv::Mat analyzeTargetColors(const cv::Mat& image, const cv::Rect& box) {
  const cv::Rect target = tcv::clipRect(box, image.size());
  // An empty result means no prior, and the colour model then leaves its back projection as it is.
  if (!tcv::hasArea(target)) return {};

  cv::Mat labels;
  const int labelCount =
      Slic(kSlicIterations, false)
          .getSlicByCount(labels, image, kSuperpixelCount, kSuperpixelCompactness);
  const tcv::Vector<ChannelHistogram> superpixels = histogramsOfLabels(image, labels, labelCount);
  const tcv::Vector<Reference> references = collectReferences(image, target, labels, superpixels);

  tcv::Vector<int> scores(labelCount);
  int bestScore = 1;
  for (int label = 0; label < labelCount; ++label) {
    scores[label] = resemblance(superpixels[label], references);
    bestScore = std::max(bestScore, scores[label]);
  }
  // Stretches the scores so that the best superpixel gets 255 however weak its resemblance: with a
  // best score of 204, one of 68 becomes 85. `bestScore` starts at 1 to keep this division
  // defined.
  for (int& score : scores) score = tcv::saturateTo<uchar>(score * 255.0 / bestScore);

  cv::Mat prior(image.size(), CV_8U);
  // Walks both images as one run of pixels, which requires `labels` to be continuous, without gaps
  // between its rows.
  std::transform(labels.ptr<int>(), labels.ptr<int>() + labels.total(), prior.ptr(),
                 [&](int label) { return static_cast<uchar>(scores[label]); });
  return prior;
}

cv::Mat regionColorHist(const cv::Mat& image, const cv::Rect& box) {
  ChannelHistogram histogram = histogramOfBox(image, box);
  // The matrix header only borrows the bins of a local variable; the clone gives the result memory
  // that outlives this function.
  return cv::Mat(1, static_cast<int>(histogram.bins.size()), CV_32S, histogram.bins.data()).clone();
}

cv::Mat smoothBySideFilter(const cv::Mat& img, int radius, int iterations) {
  if (img.empty()) return {};
  TCV_ASSERT(img.depth() == CV_8U);
  TCV_ASSERT(img.type() == CV_8UC3);
  TCV_ASSERT(radius >= 1);

  cv::Mat padded;
  // The padding lets the squares of border pixels reach past the image without leaving the buffer.
  // It is black, and BORDER_ISOLATED keeps it so even when `img` is a part of a larger image.
  cv::copyMakeBorder(img, padded, radius, radius, radius, radius,
                     cv::BORDER_CONSTANT | cv::BORDER_ISOLATED);
  cv::Mat planes[3];
  cv::split(padded, planes);
  cv::Mat integral;
  for (cv::Mat& plane : planes) {
    for (int pass = 0; pass < iterations; ++pass) filterPlane(plane, radius, integral);
    // Only a view without the padding; the merge below copies the pixels into the result.
    plane = plane(cv::Rect({radius, radius}, img.size()));
  }
  cv::Mat smooth;
  cv::merge(planes, 3, smooth);
  return smooth;
}

cv::Mat compareDiff(const cv::Mat& img, const cv::Mat& smooth) {
  TCV_ASSERT(img.type() == CV_8UC3 && smooth.type() == CV_8UC3);
  TCV_ASSERT(img.size() == smooth.size());
  cv::Mat diff(img.size(), CV_8U);
  const int width = img.cols;
  for (int y = 0; y < img.rows; ++y) {
    const uchar* a = img.ptr(y);
    const uchar* b = smooth.ptr(y);
    uchar* out = diff.ptr(y);
    for (int x = 0; x < width; ++x, a += 3, b += 3) {
      const int largest =
          std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
      // Tripling makes small differences visible: 20 becomes 60, and from 85 on the result stays
      // at 255.
      out[x] = static_cast<uchar>(std::min(3 * largest, 255));
    }
  }
  return diff;
}

}  // namespace tolvane
