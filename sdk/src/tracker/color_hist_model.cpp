/*
 * Learns coarse colour histograms of a target, its context and its surroundings. Training and
 * updating both end by rebuilding a table with one probability per bin, and im2prop maps an image
 * by looking up each pixel's bin there. Scoring uses only the surroundings, compared by colour
 * names instead of bins, so similar shades can match across bin borders. The probability table
 * must be rebuilt whenever the target or context histogram changes.
 */
#include "tracker/color_hist_model.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cstdint>
#include <numeric>

#include "otutils.h"
#include "tcv/base/error.h"
#include "tcv/core/geometry.h"

namespace tolvane {
namespace {

constexpr int kLevels = 5;
constexpr int kLevelStep = 52;  // a bin stands for the colour of this many times its levels
constexpr int kMinSurroundSide = 4;
constexpr double kTargetRate = 0.025;
constexpr double kContextRate = 0.05;

// What each 8-bit value of blue, green and red adds to the number of its bin.
constexpr auto kBinTerms = [] {
  std::array<std::array<uint8_t, 256>, 3> terms{};
  for (int value = 0; value < 256; ++value) {
    // Gives levels 0 to 4; the first step falls between 52 and 53. The pixel (200, 100, 30) has
    // levels 3, 1 and 0, hence bin 75 + 5 + 0 = 80. The highest bin, 124, fits in 8 bits.
    const int level = value * 315 >> 14;
    terms[0][value] = static_cast<uint8_t>(level * kLevels * kLevels);
    terms[1][value] = static_cast<uint8_t>(level * kLevels);
    terms[2][value] = static_cast<uint8_t>(level);
  }
  return terms;
}();

int binOf(const cv::Vec3b& pixel) {
  return kBinTerms[0][pixel[0]] + kBinTerms[1][pixel[1]] + kBinTerms[2][pixel[2]];
}

// The colour-name table at each bin's colour, with zeros for the negative values.
const std::array<ColorNameProfile, kColorHistBins>& binProfiles() {
  // Built on the first call and shared afterwards.
  static const auto profiles = [] {
    std::array<ColorNameProfile, kColorHistBins> all;
    for (int bin = 0; bin < kColorHistBins; ++bin) {
      const int16_t* names =
          colorNamesOf(bin / (kLevels * kLevels) * kLevelStep, bin / kLevels % kLevels * kLevelStep,
                       bin % kLevels * kLevelStep);
      for (int c = 0; c < kColorNameCount; ++c) all[bin][c] = std::max<int16_t>(names[c], 0);
    }
    return all;
  }();
  return profiles;
}

template <int kSize>
double sumOf(const cv::Vec<float, kSize>& values) {
  return std::accumulate(values.val, values.val + kSize, 0.0);
}

void blend(ColorHist& model, const ColorHist& sample, double rate) {
  // Wraps the vector's own memory, so what is written to `blended` changes `model`.
  cv::Mat blended(model, false);
  addWeighted_32f(blended, cv::Mat(sample, false), rate);
}

}  // namespace

ColorHist im2hist(const cv::Mat& imBGR, const cv::Mat& mask) {
  TCV_ASSERT(imBGR.type() == CV_8UC3);
  if (!mask.empty()) TCV_ASSERT(imBGR.size() == mask.size());

  std::array<int, kColorHistBins> counts{};
  const int width = imBGR.cols;
  for (int y = 0; y < imBGR.rows; ++y) {
    const cv::Vec3b* pixels = imBGR.ptr<cv::Vec3b>(y);
    const uint8_t* selected = mask.empty() ? nullptr : mask.ptr(y);
    for (int x = 0; x < width; ++x) counts[binOf(pixels[x])] += !selected || selected[x];
  }

  // If the mask selects nothing, the histogram is all zeros instead of a division by 0.
  const double total = std::max(1, std::accumulate(counts.begin(), counts.end(), 0));
  ColorHist hist;
  for (int bin = 0; bin < kColorHistBins; ++bin) {
    hist[bin] = static_cast<float>(counts[bin] / total);
  }
  return hist;
}

std::optional<ColorHist> surroundHist(const cv::Mat& imBGR, const cv::Rect& box) {
  const cv::Rect region =
      tcv::clipRect(tcv::inflate(box, box.width / 3, box.height / 3), imBGR.size());
  if (region.width < kMinSurroundSide || region.height < kMinSurroundSide) return std::nullopt;
  return im2hist(imBGR(region));
}

ColorNameProfile hist2cn(const ColorHist& hist, bool l2) {
  const auto& profiles = binProfiles();
  ColorNameProfile profile;
  for (int bin = 0; bin < kColorHistBins; ++bin) profile += profiles[bin] * hist[bin];
  // The floor leaves an all-zero profile at zero.
  const double length = std::max(l2 ? cv::norm(profile) : sumOf(profile), DBL_MIN);
  for (float& value : profile.val) value = static_cast<float>(value / length);
  return profile;
}

void smoothHistByCN(ColorHist& hist) {
  const auto& profiles = binProfiles();
  const ColorNameProfile profile = hist2cn(hist, false);
  ColorHist likeness;
  for (int bin = 0; bin < kColorHistBins; ++bin) likeness[bin] = profiles[bin].dot(profile);
  // Scales the likeness to the histogram's own mass, so the total is kept. With sums of 1 and 4
  // the factor is 0.25, and an empty bin of likeness 0.8 rises to 0.5 * 0.2 = 0.1. If no bin has
  // any likeness, the histogram is just halved.
  const double factor = sumOf(hist) / std::max(sumOf(likeness), DBL_MIN);
  for (int bin = 0; bin < kColorHistBins; ++bin) {
    hist[bin] = static_cast<float>(0.5 * (hist[bin] + factor * likeness[bin]));
  }
}

bool ColorHistModel::train(const cv::Mat& imBGR, const cv::Rect2d& rect, const cv::Mat& mask) {
  const auto box = boxInImage(rect, imBGR.size());
  // Checked before anything is stored, so a bad rectangle leaves the model as it was.
  if (!box) return false;
  targetHist_ = im2hist(imBGR(*box));
  contextHist_ = im2hist(imBGR, mask);
  surroundHist_ = surroundHist(imBGR, *box);
  trained_ = true;
  buildProbTable();
  return true;
}

bool ColorHistModel::update(const cv::Mat& imBGR, const cv::Rect2d& rect, const cv::Mat& mask) {
  const auto box = boxInImage(rect, imBGR.size());
  if (!box || !trained_) return false;
  blend(targetHist_, im2hist(imBGR(*box)), kTargetRate);
  blend(contextHist_, im2hist(imBGR, mask), kContextRate);
  if (const auto surround = surroundHist(imBGR, *box)) {
    if (surroundHist_) {
      blend(*surroundHist_, *surround, kTargetRate);
    } else {
      // Training near the image border may have found no surroundings; the first ones seen later
      // are adopted whole, as there is nothing to blend with.
      surroundHist_ = surround;
    }
  }
  buildProbTable();
  return true;
}

double ColorHistModel::score(const cv::Mat& imBGR, const cv::Rect2d& rect) const {
  const auto box = boxInImage(rect, imBGR.size());
  if (!box) return 0;
  // Without learnt surroundings there is nothing to compare, so a usable rectangle gets full
  // marks.
  if (!surroundHist_) return 1;
  const auto surround = surroundHist(imBGR, *box);
  // The dot product of two unit vectors without negative elements, hence a cosine from 0 to 1.
  return surround ? hist2cn(*surroundHist_, true).ddot(hist2cn(*surround, true)) : 0;
}

void ColorHistModel::buildProbTable() {
  // Smooths copies; smoothing the stored histograms would blur them further with every update.
  ColorHist target = targetHist_;
  ColorHist context = contextHist_;
  smoothHistByCN(target);
  smoothHistByCN(context);
  for (int bin = 0; bin < kColorHistBins; ++bin) {
    const float both = std::max(target[bin] + context[bin], FLT_MIN);
    // A target share of 0.03 against 0.01 in the context gives 255 * 0.75, about 191. A bin empty
    // in both gives 0.
    probTable_[bin] = tcv::saturateTo<uint8_t>(255.0 * target[bin] / both);
  }
}

bool im2prop(ColorHistModel& m, const cv::Mat& imBGR) {
  if (imBGR.empty() || !m.trained_) return false;
  TCV_ASSERT(imBGR.type() == CV_8UC3);
  m.prob_.create(imBGR.size(), CV_8U);
  const int width = imBGR.cols;
  for (int y = 0; y < imBGR.rows; ++y) {
    const cv::Vec3b* pixels = imBGR.ptr<cv::Vec3b>(y);
    uint8_t* prob = m.prob_.ptr(y);
    // Must use the same binning as im2hist, since the table is indexed by it.
    for (int x = 0; x < width; ++x) prob[x] = m.probTable_[binOf(pixels[x])];
  }
  return true;
}

}  // namespace tolvane
