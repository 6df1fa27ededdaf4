#include "support/scene.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include <opencv2/imgproc.hpp>

namespace tolvane::test {
namespace {

// A square of shades of the object's colour. Its cells have corners for the point tracker.
cv::Mat objectTexture(const SceneObject& object) {
  if (!object.picture.empty()) return object.picture;
  constexpr int kCells = 6;
  constexpr int kCellPixels = 8;
  cv::Mat texture(kCells * kCellPixels, kCells * kCellPixels, CV_8UC3, object.colour);
  cv::RNG rng(object.pattern * 7919U);
  for (int cell = 0; object.pattern != 0 && cell < kCells * kCells; ++cell) {
    const cv::Rect area(cell % kCells * kCellPixels, cell / kCells * kCellPixels, kCellPixels,
                        kCellPixels);
    texture(area) = object.colour * rng.uniform(0.55, 1.2);
  }
  return texture;
}

void drawObject(cv::Mat& picture, const SceneObject& object) {
  const cv::Rect2d& box = object.box;
  const cv::Rect area = cv::Rect(box) & cv::Rect({}, picture.size());
  if (area.empty()) return;

  const cv::Mat texture = objectTexture(object);
  const double scaleX = texture.cols / box.width;
  const double scaleY = texture.rows / box.height;
  const cv::Matx23d toTexture(scaleX, 0, (area.x + 0.5 - box.x) * scaleX - 0.5,  //
                              0, scaleY, (area.y + 0.5 - box.y) * scaleY - 0.5);
  cv::Mat patch;
  cv::warpAffine(texture, patch, toTexture, area.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                 cv::BORDER_REPLICATE);

  cv::Mat mask;
  if (object.round) {
    mask = cv::Mat::zeros(area.size(), CV_8U);
    const cv::Point2d centre = (box.tl() + box.br()) / 2 - cv::Point2d(area.tl());
    cv::ellipse(mask, cv::RotatedRect(centre, box.size(), 0), 255, cv::FILLED);
  }
  patch.copyTo(picture(area), mask);
}

void drawClutter(cv::Mat& picture, cv::RNG& rng) {
  const double side = std::sqrt(picture.total());
  for (int i = 1; i <= 600; ++i) {
    const cv::Point centre{rng.uniform(0, picture.cols), rng.uniform(0, picture.rows)};
    const double radius = side / 2 / std::pow(i, 0.6);
    const cv::Size2d axes{radius * rng.uniform(0.3, 1.5), radius * rng.uniform(0.3, 1.5)};
    cv::Scalar colour = cv::Scalar::all(rng.uniform(20, 230));
    for (int channel = 0; channel < 3; ++channel) colour[channel] += rng.gaussian(25);
    cv::ellipse(picture, centre, axes, i * 37, 0, 360, colour, cv::FILLED);
  }
  cv::Mat grain(picture.size(), CV_8UC3);
  rng.fill(grain, cv::RNG::UNIFORM, 0, 10);
  picture += grain;
}

// The picture's channels in the given order: letters of "BGRA", or of "YVU" for a YCrCb picture.
cv::Mat reorder(const cv::Mat& picture, std::string_view have, std::string_view want) {
  cv::Mat result(picture.size(), CV_8UC(static_cast<int>(want.size())), cv::Scalar::all(255));
  for (int to = 0; to < result.channels(); ++to) {
    if (const size_t from = have.find(want[to]); from != std::string_view::npos) {
      const int pair[] = {static_cast<int>(from), to};
      cv::mixChannels(&picture, 1, &result, 1, pair, 1);
    }
  }
  return result;
}

// One sample for every two columns and `rowStep` rows; an odd column or row is left out.
cv::Mat subsample(const cv::Mat& picture, int rowStep) {
  const cv::Size size(picture.cols / 2, picture.rows / rowStep);
  cv::Mat result;
  cv::resize(picture(cv::Rect(0, 0, size.width * 2, size.height * rowStep)), result, size, 0, 0,
             cv::INTER_AREA);
  return result;
}

// `order` is the format's name, which spells the four bytes of two pixels.
cv::Mat pack422(const cv::Mat& yvu, std::string_view order) {
  const cv::Mat chroma = subsample(yvu, 1);
  const int lumaByte = order[0] == 'Y' ? 0 : 1;
  const int evenChannel = order[1 - lumaByte] == 'V' ? 1 : 2;
  cv::Mat packed(yvu.size(), CV_8UC2);
  for (int y = 0; y < yvu.rows; ++y) {
    for (int x = 0; x < yvu.cols; ++x) {
      auto& pixel = packed.at<cv::Vec2b>(y, x);
      const auto& colour = chroma.at<cv::Vec3b>(y, std::min(x / 2, chroma.cols - 1));
      pixel[lumaByte] = yvu.at<cv::Vec3b>(y, x)[0];
      pixel[1 - lumaByte] = colour[x % 2 == 0 ? evenChannel : 3 - evenChannel];
    }
  }
  return packed;
}

std::vector<cv::Mat> planesOf(const cv::Mat& bgr, const NamedFormat& format) {
  const uint32_t family = format.code >> 8;
  if (family == QUIL_FORMAT_BGR >> 8 || family == QUIL_FORMAT_BGRA >> 8) {
    return {reorder(bgr, "BGR", format.name)};
  }
  cv::Mat yvu;
  cv::cvtColor(bgr, yvu, cv::COLOR_BGR2YCrCb);
  if (family == QUIL_FORMAT_YUYV >> 8) return {pack422(yvu, format.name)};

  const cv::Mat luma = reorder(yvu, "YVU", "Y");
  if (format.code == QUIL_FORMAT_GRAY) return {luma};
  const bool fullHeight = format.code == QUIL_FORMAT_I422H || format.code == QUIL_FORMAT_LPI422H;
  const cv::Mat chroma = subsample(yvu, fullHeight ? 1 : 2);
  if (family == QUIL_FORMAT_I420 >> 8) {
    return {luma, reorder(chroma, "YVU", "U"), reorder(chroma, "YVU", "V")};
  }
  return {luma, reorder(chroma, "YVU", format.code == QUIL_FORMAT_NV21 ? "VU" : "UV")};
}

}  // namespace

Scene::Scene(cv::Size size, Backdrop backdrop, int seed)
    : backdrop_(size, CV_8UC3, cv::Scalar(135, 140, 138)) {
  cv::RNG rng(seed);
  if (backdrop == Backdrop::kNoise) rng.fill(backdrop_, cv::RNG::UNIFORM, 0, 256);
  if (backdrop == Backdrop::kCluttered) drawClutter(backdrop_, rng);
  if (backdrop == Backdrop::kTextured) {
    cv::Mat_<cv::Vec3b> blotches(30, 40);
    for (cv::Vec3b& blotch : blotches) {
      const int light = rng.uniform(95, 165);
      for (uchar& channel : blotch.val) channel = static_cast<uchar>(light + rng.uniform(-10, 10));
    }
    cv::resize(blotches, backdrop_, size, 0, 0, cv::INTER_LINEAR);
  }
}

cv::Mat Scene::draw(const std::vector<SceneObject>& objects) const {
  cv::Mat picture = backdrop_.clone();
  for (const SceneObject& object : objects) drawObject(picture, object);
  return picture;
}

CameraFrame::CameraFrame(const cv::Mat& bgr, uint32_t format, int rowPadding) {
  const auto named = std::find_if(kAllFormats.begin(), kAllFormats.end(),
                                  [&](const NamedFormat& entry) { return entry.code == format; });
  CV_Assert(named != kAllFormats.end() && bgr.type() == CV_8UC3);
  record_.format = format;
  record_.width = bgr.cols;
  record_.height = bgr.rows;
  for (const cv::Mat& samples : planesOf(bgr, *named)) addPlane(samples, rowPadding);
}

void CameraFrame::addPlane(const cv::Mat& samples, int rowPadding) {
  const size_t index = planes_.size();
  const size_t rowBytes = samples.cols * samples.elemSize();
  const size_t pitch = rowBytes + rowPadding;
  std::vector<uint8_t>& plane = planes_.emplace_back(pitch * samples.rows - rowPadding, 0xCD);
  for (int y = 0; y < samples.rows; ++y) std::memcpy(&plane[y * pitch], samples.ptr(y), rowBytes);
  record_.plane[index] = plane.data();
  record_.pitch[index] = static_cast<int32_t>(pitch);
}

}  // namespace tolvane::test
