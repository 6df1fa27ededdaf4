/*
 * Converts whole images by looking the code up in one constant table, which says what kind of
 * conversion it is and who does the arithmetic. cvtColor settles the output's channel count,
 * checks the source against the kind and allocates `dst`. Only then does it hand over to
 * cv::cvtColor or to convertRows, which feeds the row functions of color_rows.h.
 */
#include "tcv/imgproc/color.h"

#include <opencv2/imgproc.hpp>

#include "tcv/base/error.h"
#include "tcv/imgproc/color_rows.h"

namespace tcv {
namespace {

enum class Kind { kByOpenCv, kToLab, kToGray, kFromGray, kToYCbCr, kFromYCbCr };

// `order` matters only in entries marked kOwn, as cv::cvtColor takes the channel order from its
// own code.
struct Conversion {
  ColorCode code;
  Kind kind;
  int channels;  // of the output, by default
  ChannelOrder order;
  int openCvCode;
};

constexpr ChannelOrder kBlue = ChannelOrder::kBlueFirst;
constexpr ChannelOrder kRed = ChannelOrder::kRedFirst;
// Marks the conversions that convertRows does; OpenCV's own codes start at 0.
constexpr int kOwn = -1;

constexpr Conversion kConversions[] = {
    {kBgrToBgra, Kind::kByOpenCv, 4, kBlue, cv::COLOR_BGR2BGRA},
    {kBgraToBgr, Kind::kByOpenCv, 3, kBlue, cv::COLOR_BGRA2BGR},
    {kBgrToRgba, Kind::kByOpenCv, 4, kBlue, cv::COLOR_BGR2RGBA},
    {kRgbaToBgr, Kind::kByOpenCv, 3, kRed, cv::COLOR_RGBA2BGR},
    {kBgrToRgb, Kind::kByOpenCv, 3, kBlue, cv::COLOR_BGR2RGB},
    {kBgraToRgba, Kind::kByOpenCv, 4, kBlue, cv::COLOR_BGRA2RGBA},
    {kBgrToGray, Kind::kToGray, 1, kBlue, kOwn},
    {kRgbToGray, Kind::kToGray, 1, kRed, kOwn},
    {kGrayToBgr, Kind::kFromGray, 3, kBlue, kOwn},
    {kGrayToBgra, Kind::kFromGray, 4, kBlue, kOwn},
    {kBgraToGray, Kind::kToGray, 1, kBlue, kOwn},
    {kRgbaToGray, Kind::kToGray, 1, kRed, kOwn},
    {kBgrToHsv, Kind::kByOpenCv, 3, kBlue, cv::COLOR_BGR2HSV},
    {kRgbToHsv, Kind::kByOpenCv, 3, kRed, cv::COLOR_RGB2HSV},
    {kBgrToLab, Kind::kToLab, 3, kBlue, cv::COLOR_BGR2Lab},
    {kRgbToLab, Kind::kToLab, 3, kRed, cv::COLOR_RGB2Lab},
    {kBgrToYCbCr, Kind::kToYCbCr, 3, kBlue, kOwn},
    {kRgbToYCbCr, Kind::kToYCbCr, 3, kRed, kOwn},
    {kYCbCrToBgr, Kind::kFromYCbCr, 3, kBlue, kOwn},
    {kYCbCrToRgb, Kind::kFromYCbCr, 3, kRed, kOwn},
    {kBgrToYuv, Kind::kToYCbCr, 3, kBlue, kOwn},
    {kRgbToYuv, Kind::kToYCbCr, 3, kRed, kOwn},
    {kYuvToBgr, Kind::kFromYCbCr, 3, kBlue, kOwn},
    {kYuvToRgb, Kind::kFromYCbCr, 3, kRed, kOwn},
};

// Null for a code outside the table, which cvtColor turns into a fatal error.
const Conversion* findConversion(int code) {
  for (const Conversion& conversion : kConversions) {
    if (conversion.code == code) return &conversion;
  }
  return nullptr;
}

void convertRows(const cv::Mat& src, cv::Mat& dst, const Conversion& conversion) {
  // Without gaps between rows the image is handled as one long row, so only its very end can need
  // a partial block: 10 rows of 20 pixels become one of 200, with one partial block instead of
  // ten.
  const bool oneRow = src.isContinuous() && dst.isContinuous();
  const int width = oneRow ? src.rows * src.cols : src.cols;
  for (int y = 0; y < (oneRow ? 1 : src.rows); ++y) {
    if (conversion.kind == Kind::kToGray) {
      colorToGrayRow(src.ptr(y), src.channels(), conversion.order, dst.ptr(y), width);
    } else if (conversion.kind == Kind::kFromGray) {
      grayToColorRow(src.ptr(y), dst.ptr(y), dst.channels(), width);
    } else if (conversion.kind == Kind::kToYCbCr) {
      colorToYCbCrRow(src.ptr(y), src.channels(), conversion.order, dst.ptr(y), width);
    } else {
      yCbCrToColorRow(src.ptr(y), dst.ptr(y), dst.channels(), conversion.order, width);
    }
  }
}

}  // namespace

void cvtColor(const cv::Mat& src, cv::Mat& dst, int code, int dcn) {
  const Conversion* conversion = findConversion(code);
  if (!conversion) TCV_FATAL(kBadFlag, "Unknown/unsupported color conversion code");
  const Kind kind = conversion->kind;
  const int scn = src.channels();
  const int depth = src.depth();
  // A caller's `dcn` counts only where the source is gray or luma/chroma: 4 with kGrayToBgr adds a
  // fourth channel, while 4 with kBgrToGray is ignored.
  if (dcn <= 0 || (kind != Kind::kFromGray && kind != Kind::kFromYCbCr)) dcn = conversion->channels;

  if (kind == Kind::kFromGray) {
    TCV_ASSERT(scn == 1 && (dcn == 3 || dcn == 4));
  } else if (kind == Kind::kFromYCbCr) {
    TCV_ASSERT(scn == 3 && (dcn == 3 || dcn == 4));
    if (depth != CV_8U) TCV_FATAL(kBadDepth, "");
  } else {
    TCV_ASSERT(scn == 3 || scn == 4);
  }
  // OpenCV converts to Lab as well; the separate kind exists to admit float here.
  if (kind == Kind::kToLab) {
    TCV_ASSERT(depth == CV_8U || depth == CV_32F);
  } else {
    TCV_ASSERT(depth == CV_8U);
  }

  const cv::Mat source = src;  // outlives a `dst` that is `src` and gets another type
  // An unchanged size and type keeps the buffer, so convertRows then works in place. That is
  // possible because each block is loaded before it is stored.
  dst.create(source.size(), CV_MAKETYPE(depth, dcn));
  if (source.empty()) return;
  if (conversion->openCvCode == kOwn) {
    convertRows(source, dst, *conversion);
  } else {
    cv::cvtColor(source, dst, conversion->openCvCode, dcn);
  }
}

}  // namespace tcv
