// Bilinear resizing of images and planes without gaps. Pixel centres map to pixel centres, and
// positions beyond the outermost centres take the edge's value. Both return an OpResult.
#pragma once

#include <cstdint>

namespace face_engine {

// Interleaved pixels of 1, 3 or 4 bytes, with 11-bit weights. Any other channel count is also
// reported on standard output.
int resize_bytes_bilinear(const uint8_t* source, int channels, int sourceWidth, int sourceHeight,
                          uint8_t* destination, int width, int height);

int resize_planes_bilinear(const float* source, int channels, int sourceWidth, int sourceHeight,
                           float* destination, int width, int height);

}  // namespace face_engine
