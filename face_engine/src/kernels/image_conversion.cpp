/*
 * Converts interleaved pixel bytes to float planes and back, with kConversions saying which byte
 * belongs to which plane. image_to_tensor chains the steps: it resizes the bytes if the sizes
 * differ, converts them to planes and then normalizes those planes in place, stopping at the first
 * error.
 */
#include "kernels/image_conversion.h"

#include "kernels/bilinear_resize.h"
#include "kernels/float4.h"
#include "kernels/kernel_memory.h"
#include "kernels/op_result.h"

namespace face_engine {
namespace {

struct Conversion {
  int type;
  int bytesPerPixel;
  int planes;
  int bytes[4];  // the byte of a pixel for each plane; for a luma plane its red, green and blue

  // Gray to gray also has one plane, but its single byte is copied as it is.
  bool makesLuma() const { return planes == 1 && bytesPerPixel > 1; }
};

// For kImageBgrToRgb, {2, 1, 0} fills plane 0 from byte 2, the red of a BGR pixel. Conversions
// from RGBA to three planes or to gray leave out byte 3.
constexpr Conversion kConversions[] = {
    {kImageRgb, 3, 3, {0, 1, 2}},
    {kImageBgr, 3, 3, {0, 1, 2}},
    {kImageGray, 1, 1, {0}},
    {kImageRgba, 4, 4, {0, 1, 2, 3}},
    {kImageBgrToRgb, 3, 3, {2, 1, 0}},
    {kImageRgbToBgr, 3, 3, {2, 1, 0}},
    {kImageGrayToRgb, 1, 3, {0, 0, 0}},
    {kImageGrayToBgr, 1, 3, {0, 0, 0}},
    {kImageRgbaToRgb, 4, 3, {0, 1, 2}},
    {kImageRgbaToBgr, 4, 3, {2, 1, 0}},
    {kImageRgbToGray, 3, 1, {0, 1, 2}},
    {kImageBgrToGray, 3, 1, {2, 1, 0}},
    {kImageRgbaToGray, 4, 1, {0, 1, 2}},
};

const Conversion* findConversion(int type) {
  for (const Conversion& conversion : kConversions) {
    if (conversion.type == type) return &conversion;
  }
  return nullptr;
}

// The weights add up to 256, so the shift brings the sum back to 0 to 255: white gives 255, and
// pure red gives 19635 >> 8 = 76.
int luma(int red, int green, int blue) { return (77 * red + 150 * green + 29 * blue) >> 8; }

// Compares before casting, since converting a float outside the target's range is undefined.
// Fractions are cut off, so 254.9 becomes 254, and NaN fails both comparisons and becomes 0.
uint8_t toByte(float value) {
  return value >= 255 ? 255 : value >= 1 ? static_cast<uint8_t>(value) : 0;
}

}  // namespace

int image_to_tensor(int channels, int width, int height, const uint8_t* pixels, int type,
                    const NormParams* norm, OpTensor* output) {
  // Declared outside the branch because `pixels` may point into it until the conversion is done.
  Scratch block;
  if (width != output->width || height != output->height) {
    // A float has room for any pixel. Without memory the resize finds no destination.
    block.allocate({output->height, output->width});
    uint8_t* resized = reinterpret_cast<uint8_t*>(block.data());
    if (const int error = resize_bytes_bilinear(pixels, channels, width, height, resized,
                                                output->width, output->height)) {
      return error;
    }
    const Conversion* conversion = findConversion(type);
    // The resized pixels are `channels` bytes apart, but the conversion steps by bytesPerPixel, so
    // 3 channels with an RGBA type would read the wrong bytes. An unknown type passes here and is
    // refused by convert_bytes_to_planes.
    if (conversion && conversion->bytesPerPixel != channels) return kConvertBadParams;
    pixels = resized;
  }
  if (const int error =
          convert_bytes_to_planes(pixels, output->width, output->height, type, output)) {
    return error;
  }
  return normalize_planes(output, norm);
}

int convert_bytes_to_planes(const uint8_t* pixels, int width, int height, int type,
                            OpTensor* output) {
  const Conversion* conversion = findConversion(type);
  if (width != output->width || height != output->height || !conversion) return kConvertBadParams;
  if (!pixels || !output->data) return kConvertNullData;
  // Extra output planes are allowed and left unwritten.
  if (output->channels < conversion->planes) return kConvertBadParams;

  const int* bytes = conversion->bytes;
  for (int c = 0; c < conversion->planes; ++c) {
    float* plane = output->plane(c);
    const uint8_t* pixel = pixels;
    for (int i = 0; i < width * height; ++i, pixel += conversion->bytesPerPixel) {
      plane[i] = static_cast<float>(conversion->makesLuma()
                                        ? luma(pixel[bytes[0]], pixel[bytes[1]], pixel[bytes[2]])
                                        : pixel[bytes[c]]);
    }
  }
  return kOpOk;
}

int planes_to_bytes(const OpTensor* tensor, int type, uint8_t* pixels) {
  if (!tensor->data || !pixels) return kConvertNullData;
  const Conversion* conversion = findConversion(type);
  // Each byte of a pixel needs exactly one plane, so only types that keep or reorder the channels
  // pass. RGBA to RGB, with 4 bytes and 3 planes, is refused.
  if (!conversion || conversion->planes != conversion->bytesPerPixel ||
      tensor->channels < conversion->planes) {
    return kConvertBadParams;
  }
  for (int c = 0; c < conversion->planes; ++c) {
    const float* plane = tensor->plane(c);
    uint8_t* to = pixels + conversion->bytes[c];
    for (int i = 0; i < tensor->area(); ++i) to[i * conversion->bytesPerPixel] = toByte(plane[i]);
  }
  return kOpOk;
}

int normalize_planes(OpTensor* tensor, const NormParams* norm) {
  const bool centred = norm->mean_flag == 1;
  const bool scaled = norm->scale_flag == 1;
  // Returns before the null checks, so with both flags off the data and arrays may be null.
  if (!centred && !scaled) return kOpOk;
  if (!tensor->data || (centred && !norm->means) || (scaled && !norm->scales)) {
    return kConvertNullData;
  }
  for (int c = 0; c < tensor->channels; ++c) {
    const float mean = centred ? norm->means[c] : 0.0f;
    const float scale = scaled ? norm->scales[c] : 1.0f;
    // `auto` lets mapRun use this for Float4s and for the remaining floats. With mean 128 and
    // scale 0.5, 200 becomes 36.
    const auto normalise = [=](auto x) { return (x - mean) * scale; };
    mapRun(tensor->area(), tensor->plane(c), normalise, tensor->plane(c));
  }
  return kOpOk;
}

}  // namespace face_engine
