// Colour names: ten channels that describe a colour by how likely people are to call it black,
// blue, brown, gray, green, orange, pink, purple, red, white or yellow. Images are 8-bit BGR.
#pragma once

#include <cstdint>

#include <opencv2/core.hpp>

namespace tolvane {

constexpr int kColorNameCount = 10;
constexpr int kColorCellSide = 20;  // 8-bit levels in a cell of the table, along each axis
constexpr int kColorCellsPerAxis = 13;
constexpr int kColorCellCount = kColorCellsPerAxis * kColorCellsPerAxis * kColorCellsPerAxis;

// The channel values in thousandths, from -814 to 707. Blue is the slowest axis.
extern const int16_t kColorNameTable[kColorCellCount][kColorNameCount];

inline const int16_t* colorNamesOf(int blue, int green, int red) {
  const int row = blue / kColorCellSide * kColorCellsPerAxis + green / kColorCellSide;
  return kColorNameTable[row * kColorCellsPerAxis + red / kColorCellSide];
}

// The `k` given channels as stacked CV_32F planes, or all ten if `channels` is null.
void im2cn(cv::Mat& dst, const cv::Mat& imBGR, const int* channels, int k);

// Writes the `k` channels that best separate `target` from the rest of the image, best first.
void findBestCN(const cv::Mat& imBGR, const cv::Rect& target, int* out, int k);

// Whether the channel dominates `target`.
bool findColor(const cv::Mat& imBGR, const cv::Rect& target, int channel);

}  // namespace tolvane
