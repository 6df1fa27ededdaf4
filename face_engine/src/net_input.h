// Turns windows of an image into network input: planes of width x height floats, sampled at the
// nearest pixel, and 0 wherever the window leaves the image.
#pragma once

#include "face_candidate.h"

namespace face_engine {

// How the sampled picture lies in its plane. Any other value sends every pixel to index 0.
enum Placement { kUpright = 1, kTransposed = 2, kTurnedLeft = 3, kUpsideDown = 4 };

struct WindowGeometry {
  float left, top, width, height;  // the window, in image pixels
  float scaleX, scaleY;            // image pixels for each input column and row
  int x0, y0, x1, y1;              // input [x0, x1) x [y0, y1) shows the image
};

// Whether the format is known, and every plane that it needs is there.
bool isReadable(const FaceImage& image);

// `window` is in fractions of the image.
WindowGeometry windowToPixels(const FaceCandidate* window, int imageWidth, int imageHeight,
                              int width, int height);

// One plane for each window in the list's range, stretched to span 0..255. Only an unknown format
// fails.
FaceEngineResult fillNetInputGray(const FaceImage* image, float* out, int width, int height,
                                  const ElemList* windows, int type);

// Blue, green and red planes for each window. Only 16-bit images are stretched.
FaceEngineResult fillNetInputColor(const FaceImage* image, float* out, int width, int height,
                                   const ElemList* windows, int type);

// Store values, limited to 0..255, where the Placement `type` puts pixel (x, y).
void putGray(float* plane, int width, int height, int x, int y, int value, int type);
void putBgr(float* planes, int width, int height, int x, int y, int blue, int green, int red,
            int type);

// Maps min..max to 0..255 within [x0, x1) x [y0, y1); to 127.5 when they are equal.
void stretchRect(float* plane, int width, int x0, int y0, float min, float max, int x1, int y1);

enum BorderMode { kConstantBorder = 0, kRepeatedBorder = 1 };

// Copies `count` planes to (left, top) of larger ones, and fills the border around them.
void padPlanes32(const uint32_t* src, int count, int srcWidth, int srcHeight, uint32_t* dst,
                 int dstWidth, int dstHeight, int top, int left, BorderMode mode, uint32_t value);

}  // namespace face_engine
