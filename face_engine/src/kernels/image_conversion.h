// Between 8-bit images of interleaved pixels, in rows without gaps, and float planes. `type` is an
// ImageTypeCode. All return an OpResult.
#pragma once

#include <cstdint>

#include "kernels/descriptors.h"

namespace face_engine {

// Resizes an image of `channels` bytes a pixel to the tensor's size, converts and normalises it.
int image_to_tensor(int channels, int width, int height, const uint8_t* pixels, int type,
                    const NormParams* norm, OpTensor* output);

// The image must have the tensor's size.
int convert_bytes_to_planes(const uint8_t* pixels, int width, int height, int type,
                            OpTensor* output);

// Interleaves one, three or four planes, or three in reverse order, as `type` says. Values are
// truncated and limited to 0..255.
int planes_to_bytes(const OpTensor* tensor, int type, uint8_t* pixels);

// In place: scale[c] (x - mean[c]), as far as the flags ask for either.
int normalize_planes(OpTensor* tensor, const NormParams* norm);

}  // namespace face_engine
