/*
 * Checks the conversion between interleaved bytes and float planes, and the bilinear resize in its
 * byte and float forms. Small images with hand-worked results cover the type codes, the limits of
 * a byte and the combined resize, conversion and normalisation in op_image_to_tensor. The resizes
 * are compared with sampleBilinear, which works out each output pixel directly in double.
 */
#include <algorithm>
#include <array>
#include <cmath>

#include "kernels/bilinear_resize.h"
#include "kernels/image_conversion.h"
#include "support.h"

namespace face_engine {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(ImageConversion, TypeCodesPickThePlanes) {
  const Bytes pixels{255, 10, 20, 30, 40, 50, 60, 70};
  // The low half of a code gives the layout of the bytes and the high half the wanted planes, with
  // zero for no change. Gray is a weighted sum cut to a whole number: in 0x40001 the first pixel
  // gives 0.299 * 255 + 0.587 * 10 + 0.114 * 20 = 84.395, so 84.
  const std::pair<int, Floats> cases[] = {
      {1, {255, 30, 10, 40, 20, 50}},
      {2, {255, 30, 10, 40, 20, 50}},
      {4, {255, 10}},
      {8, {255, 40, 10, 50, 20, 60, 30, 70}},
      {0x10002, {20, 50, 10, 40, 255, 30}},
      {0x20001, {20, 50, 10, 40, 255, 30}},
      {0x10004, {255, 10, 255, 10, 255, 10}},
      {0x20004, {255, 10, 255, 10, 255, 10}},
      {0x10008, {255, 40, 10, 50, 20, 60}},
      {0x20008, {20, 60, 10, 50, 255, 40}},
      {0x40001, {84, 38}},
      {0x40002, {40, 41}},
      {0x40008, {84, 48}},
  };
  for (const auto& [type, expected] : cases) {
    Tensor output(static_cast<int>(expected.size()) / 2, 1, 2);
    ASSERT_EQ(convert_bytes_to_planes(pixels.data(), 2, 1, type, &output), 0);
    EXPECT_EQ(output.values(), expected) << std::hex << type;
  }

  Tensor gray(1, 1, 2);
  // Refused in turn: an unknown code, three planes for a tensor with one, and width and height
  // swapped.
  EXPECT_EQ(convert_bytes_to_planes(pixels.data(), 2, 1, 3, &gray), 580);
  EXPECT_EQ(convert_bytes_to_planes(pixels.data(), 2, 1, kImageRgb, &gray), 580);
  EXPECT_EQ(convert_bytes_to_planes(pixels.data(), 1, 2, kImageGray, &gray), 580);
}

TEST(ImageConversion, PlanesBecomeTruncatedLimitedBytes) {
  // The first pixel is -5, 7.9, 1e20 and becomes 255, 7, 0 in reversed order. Values must be
  // limited before the cast, since converting NAN or an out-of-range float to a byte is undefined
  // in C++.
  const Tensor planes(3, 1, 2, {-5, 0.9f, 7.9f, 254.9f, 1e20f, NAN});
  Bytes pixels(6);
  ASSERT_EQ(planes_to_bytes(&planes, kImageRgbToBgr, pixels.data()), 0);
  EXPECT_EQ(pixels, (Bytes{255, 7, 0, 0, 254, 0}));
}

TEST(ImageConversion, ResizesConvertsAndNormalises) {
  const Bytes pixels{0, 100, 200, 40, 100, 0};
  const float means[] = {10, 20, 30};
  const float scales[] = {1, 2, -1};
  const Tensor output(3, 1, 4);
  ImageToTensorCall call{kImageBgrToRgb, 3, 2, 1, pixels.data(), {1, 1, 0, means, scales}, output};
  ASSERT_EQ(op_image_to_tensor(&call), 0);
  // The means and scales apply to the planes after the swap, and the mean goes first. Red is 200,
  // 0, resized to 200, 150, 50, 0, less 10. Blue is 0, 40, resized to 0, 10, 30, 40, then less 30
  // and times -1.
  EXPECT_EQ(output.values(), (Floats{190, 140, 40, -10, 160, 160, 160, 160, 30, 20, 0, -10}));

  call.channels = 2;
  testing::internal::CaptureStdout();
  EXPECT_EQ(op_image_to_tensor(&call), 612);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "input_channel = 2 : not implemented!\n");
  call.channels = 1;
  EXPECT_EQ(op_image_to_tensor(&call), 580);
  // The same call gave 580 just above, so the allocation must come before the check of the type.
  const RefusedAllocations refusal(0, 1);
  EXPECT_EQ(op_image_to_tensor(&call), 610);
}

double sampleBilinear(const Tensor& source, int c, double y, double x) {
  y = std::clamp<double>(y, 0, source.height - 1);
  x = std::clamp<double>(x, 0, source.width - 1);
  double sum = 0;
  for (const int v : {int(y), int(y) + 1}) {
    for (const int u : {int(x), int(x) + 1}) {
      // On the last row or column the second neighbour lies outside, but its weight would be zero
      // after the clamping, so nothing is lost.
      if (!source.contains(v, u)) continue;
      sum += source.at(c, v, u) * (1 - std::abs(y - v)) * (1 - std::abs(x - u));
    }
  }
  return sum;
}

// On noise, extrapolating at an edge would be far off.
TEST(BilinearResize, AgreesWithExactInterpolation) {
  // Source width and height, then target width and height.
  const std::array<int, 4> sizes[] = {
      {5, 4, 13, 11}, {17, 15, 6, 4}, {1, 1, 3, 2}, {7, 3, 7, 3}, {90, 2, 300, 3}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(testing::PrintToString(size));
    Floats noise = randomFloats(3 * size[0] * size[1]);
    // Whole numbers pass through planes_to_bytes unchanged, so both resizes start from the same
    // pixels.
    for (float& value : noise) value = std::floor((value + 1) * 128);
    const Tensor source(3, size[1], size[0], noise);
    Tensor resized(3, size[3], size[2]);
    const Floats expected = resized.tabulate([&](int c, int y, int x) {
      // Pixel centres are mapped, not corners. From width 5 to 13, column 0 falls at 0.5 * 5 / 13
      // - 0.5 = -0.31, which is clamped to 0.
      return sampleBilinear(source, c, (y + 0.5) * size[1] / size[3] - 0.5,
                            (x + 0.5) * size[0] / size[2] - 0.5);
    });

    Floats planes(expected.size());
    ASSERT_EQ(
        resize_planes_bilinear(noise.data(), 3, size[0], size[1], planes.data(), size[2], size[3]),
        0);
    EXPECT_THAT(planes, near(expected, 0.01f));

    Bytes pixels(noise.size());
    Bytes resizedPixels(expected.size());
    planes_to_bytes(&source, kImageRgb, pixels.data());
    ASSERT_EQ(resize_bytes_bilinear(pixels.data(), 3, size[0], size[1], resizedPixels.data(),
                                    size[2], size[3]),
              0);
    convert_bytes_to_planes(resizedPixels.data(), size[2], size[3], kImageRgb, &resized);
    // Bytes may be off by one from rounding, except where the size stays the same and the copy
    // must be exact.
    EXPECT_THAT(resized.values(), near(expected, size[0] == size[2] ? 0 : 1));
  }
}

}  // namespace
}  // namespace face_engine
