/*
 * Looks up ten colour-name values for each pixel, either to write them as feature planes or to
 * judge which of them mark a target. Selection and checking work on averages over a rectangle,
 * which must lie inside the image.
 */
#include "tracker/colorfeat.h"

#include <algorithm>
#include <array>
#include <cfloat>

#include "tcv/base/error.h"
#include "tcv/core/geometry.h"

namespace tolvane {
namespace {

const int16_t* namesOf(const cv::Vec3b& pixel) {
  return colorNamesOf(pixel[0], pixel[1], pixel[2]);
}

float toValue(int16_t thousandths) { return thousandths * 0.001f; }

// For each channel, the sum of the values that are not negligible.
std::array<double, kColorNameCount> positiveSums(const cv::Mat& imBGR) {
  std::array<double, kColorNameCount> sums{};
  for (int y = 0; y < imBGR.rows; ++y) {
    for (int x = 0; x < imBGR.cols; ++x) {
      const int16_t* names = namesOf(imBGR.ptr<cv::Vec3b>(y)[x]);
      for (int c = 0; c < kColorNameCount; ++c) {
        const float value = toValue(names[c]);
        // Drops negative values too, so they cannot cancel positive ones.
        if (value >= 0.01f) sums[c] += value;
      }
    }
  }
  return sums;
}

}  // namespace

void im2cn(cv::Mat& dst, const cv::Mat& imBGR, const int* channels, int k) {
  static constexpr int kAllChannels[kColorNameCount] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  // A null `channels` selects all ten, whatever `k` says.
  if (!channels) return im2cn(dst, imBGR, kAllChannels, kColorNameCount);

  const int width = imBGR.cols;
  const int planeSize = imBGR.rows * width;
  dst.create(k * imBGR.rows, width, CV_32F);
  for (int y = 0; y < imBGR.rows; ++y) {
    const cv::Vec3b* pixels = imBGR.ptr<cv::Vec3b>(y);
    float* out = dst.ptr<float>(y);
    for (int x = 0; x < width; ++x) {
      const int16_t* names = namesOf(pixels[x]);
      for (int n = 0; n < k; ++n) out[n * planeSize + x] = toValue(names[channels[n]]);
    }
  }
}

void findBestCN(const cv::Mat& imBGR, const cv::Rect& target, int* out, int k) {
  TCV_ASSERT(imBGR.type() == CV_8UC3);
  TCV_ASSERT(tcv::inSize(target, imBGR.size()));
  const auto total = positiveSums(imBGR);
  const auto inside = positiveSums(imBGR(target));
  // The minimum of 1 avoids dividing by 0 when the target is empty or fills the image.
  const int areaInside = std::max(1, target.area());
  const int areaOutside = std::max(1, imBGR.size().area() - target.area());

  std::array<double, kColorNameCount> scores;
  for (int c = 0; c < kColorNameCount; ++c) {
    // Favours channels strong inside and weak outside: means of 0.5 and 0.25 score 0.5 - 0.4 *
    // 0.25 = 0.4.
    scores[c] = inside[c] / areaInside - 0.4 * ((total[c] - inside[c]) / areaOutside);
  }
  for (int n = 0; n < k; ++n) {
    // Picks the best first, and the lower channel on a tie. The winner's score is then sunk so
    // that it is not picked again, which yields distinct channels only while `k` is at most ten.
    const auto best = std::max_element(scores.begin(), scores.end());
    out[n] = static_cast<int>(best - scores.begin());
    *best = -DBL_MAX;
  }
}

bool findColor(const cv::Mat& imBGR, const cv::Rect& target, int channel) {
  TCV_ASSERT(imBGR.type() == CV_8UC3);
  TCV_ASSERT(tcv::inSize(target, imBGR.size()));
  channel = std::clamp(channel, 0, kColorNameCount - 1);
  double sum = 0;
  int strong = 0;
  for (int y = target.y; y < target.br().y; ++y) {
    for (int x = target.x; x < target.br().x; ++x) {
      const float value = toValue(namesOf(imBGR.ptr<cv::Vec3b>(y)[x])[channel]);
      sum += value;
      strong += value > 0.2;
    }
  }
  // The extra 1 avoids dividing by 0 and makes small targets stricter: of 2 x 2 pixels, three must
  // be strong, as 2 / 5 falls short of half.
  const double area = target.area() + 1;
  return sum / area > 0.25 && strong / area > 0.5;
}

}  // namespace tolvane
