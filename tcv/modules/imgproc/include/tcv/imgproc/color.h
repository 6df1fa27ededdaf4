// Conversion of images between colour spaces. The codes are not OpenCV's, and neither is the
// arithmetic of gray and luma/chroma, which is that of the frame resizers.
#pragma once

#include <opencv2/core/mat.hpp>

namespace tcv {

enum ColorCode : int {
  kBgrToBgra = 0,
  kBgraToBgr = 1,
  kBgrToRgba = 2,
  kRgbaToBgr = 3,
  kBgrToRgb = 4,
  kBgraToRgba = 5,
  kBgrToGray = 6,
  kRgbToGray = 7,
  kGrayToBgr = 8,
  kGrayToBgra = 9,
  kBgraToGray = 10,
  kRgbaToGray = 11,
  kBgrToHsv = 41,  // hue from 0 to 180
  kRgbToHsv = 42,
  kBgrToLab = 45,
  kRgbToLab = 46,
  kBgrToYCbCr = 51,
  kRgbToYCbCr = 52,
  kYCbCrToBgr = 53,
  kYCbCrToRgb = 54,
  kBgrToYuv = 55,  // the same four under their other name
  kRgbToYuv = 56,
  kYuvToBgr = 57,
  kYuvToRgb = 58,
};

// `src` is 8-bit (for Lab also float) and may be `dst`; a colour source has 3 or 4 channels. `dcn`
// chooses 3 or 4 output channels from gray or luma/chroma; 0 is the code's default.
void cvtColor(const cv::Mat& src, cv::Mat& dst, int code, int dcn = 0);

}  // namespace tcv
