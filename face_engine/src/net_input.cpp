#include "net_input.h"

#include <algorithm>
#include <cstring>

#include "engine_memory.h"
#include "numeric.h"

namespace face_engine {
namespace {

enum class ColourModel { kGray, kGray16, kBgr, kYuv };

// In a row of `plane`, sample i lies at byte offset + i x step.
struct Component {
  int plane;
  int offset;
  int step;
};

struct PixelFormat {
  uint32_t code;
  ColourModel model;
  int chromaRowStep;
  Component components[3];  // B, G, R or Y, U, V; the one value three times for gray
};

constexpr PixelFormat kPixelFormats[] = {
    {KVD_FORMAT_BGR, ColourModel::kBgr, 1, {{0, 0, 3}, {0, 1, 3}, {0, 2, 3}}},
    {KVD_FORMAT_RGB, ColourModel::kBgr, 1, {{0, 2, 3}, {0, 1, 3}, {0, 0, 3}}},
    {KVD_FORMAT_BGRA, ColourModel::kBgr, 1, {{0, 0, 4}, {0, 1, 4}, {0, 2, 4}}},
    {KVD_FORMAT_RGBA, ColourModel::kBgr, 1, {{0, 2, 4}, {0, 1, 4}, {0, 0, 4}}},
    {KVD_FORMAT_GRAY, ColourModel::kGray, 1, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}},
    {KVD_FORMAT_GRAY16, ColourModel::kGray16, 1, {{0, 0, 2}, {0, 0, 2}, {0, 0, 2}}},
    {KVD_FORMAT_YUYV, ColourModel::kYuv, 1, {{0, 0, 2}, {0, 1, 4}, {0, 3, 4}}},
    {KVD_FORMAT_NV12, ColourModel::kYuv, 2, {{0, 0, 1}, {1, 0, 2}, {1, 1, 2}}},
    {KVD_FORMAT_NV21, ColourModel::kYuv, 2, {{0, 0, 1}, {1, 1, 2}, {1, 0, 2}}},
    {KVD_FORMAT_I420, ColourModel::kYuv, 2, {{0, 0, 1}, {1, 0, 1}, {2, 0, 1}}},
    {KVD_FORMAT_YV12, ColourModel::kYuv, 2, {{0, 0, 1}, {2, 0, 1}, {1, 0, 1}}},
};

const PixelFormat* findFormat(uint32_t code) {
  for (const PixelFormat& format : kPixelFormats) {
    if (format.code == code) return &format;
  }
  return nullptr;
}

struct Bgr {
  int blue, green, red;
};

// Reads the pixels of one image row. The last column or row of an odd size shares the chroma of
// its neighbour, as it does in the camera's buffers.
class RowReader {
 public:
  RowReader(const FaceImage& image, const PixelFormat& format, int y)
      : format_(format), lastChromaColumn_(std::max(image.width / 2 - 1, 0)) {
    const int lastChromaRow = std::max(image.height / format.chromaRowStep - 1, 0);
    for (int i = 0; i < 3; ++i) {
      const Component& component = format.components[i];
      const ptrdiff_t row = i == 0 ? y : std::min(y / format.chromaRowStep, lastChromaRow);
      rows_[i] =
          image.planes[component.plane] + row * image.pitches[component.plane] + component.offset;
    }
  }

  float gray(int x) const {
    if (format_.model == ColourModel::kGray16) return word(x);
    if (format_.model != ColourModel::kBgr) return byte(0, x);
    return static_cast<float>(0.299 * byte(2, x) + 0.587 * byte(1, x) + 0.114 * byte(0, x));
  }

  // Not limited to 0..255. Not for 16-bit images.
  Bgr colour(int x) const {
    if (format_.model != ColourModel::kYuv) return {byte(0, x), byte(1, x), byte(2, x)};
    const int column = std::min(x / 2, lastChromaColumn_);
    const int y = byte(0, x);
    const int u = byte(1, column) - 128;
    const int v = byte(2, column) - 128;
    return {y + u + (198 * u >> 8), y - (88 * u >> 8) - (183 * v >> 8), y + v + (103 * v >> 8)};
  }

 private:
  uint8_t byte(int component, ptrdiff_t x) const {
    return rows_[component][x * format_.components[component].step];
  }

  uint16_t word(ptrdiff_t x) const {
    uint16_t value;
    std::memcpy(&value, rows_[0] + x * sizeof value, sizeof value);
    return value;
  }

  const PixelFormat& format_;
  int lastChromaColumn_;
  const uint8_t* rows_[3];
};

int placementIndex(int width, int height, int x, int y, int type) {
  switch (type) {
    case kUpright:
      return x + width * y;
    case kTransposed:
      return y + height * x;
    case kTurnedLeft:
      return y + height * (width - x - 1);
    case kUpsideDown:
      return x + width * (height - y - 1);
    default:
      return 0;
  }
}

// One window on its way into the planes at `out`.
struct Conversion {
  const FaceImage& image;
  const PixelFormat& format;
  WindowGeometry window;
  float* out;
  int width;
  int height;
  int type;
};

// Calls visit(row, image column, input x, input y) for every input pixel that shows the image.
template <typename Visit>
void forEachSample(const Conversion& c, Visit visit) {
  const WindowGeometry& w = c.window;
  for (int y = w.y0; y < w.y1; ++y) {
    const RowReader row(c.image, c.format,
                        limit(truncToInt(w.top + w.scaleY * y), 0, c.image.height - 1));
    for (int x = w.x0; x < w.x1; ++x) {
      visit(row, limit(truncToInt(w.left + w.scaleX * x), 0, c.image.width - 1), x, y);
    }
  }
}

// Stretches the part that was written, wherever the placement has put it.
void stretchWritten(const Conversion& c, float min, float max) {
  const WindowGeometry& w = c.window;
  switch (c.type) {
    case kTransposed:
      return stretchRect(c.out, c.height, w.y0, w.x0, min, max, w.y1, w.x1);
    case kTurnedLeft:
      return stretchRect(c.out, c.height, w.y0, c.width - w.x1, min, max, w.y1, c.width - w.x0);
    case kUpsideDown:
      return stretchRect(c.out, c.width, w.x0, c.height - w.y1, min, max, w.x1, c.height - w.y0);
    default:
      return stretchRect(c.out, c.width, w.x0, w.y0, min, max, w.x1, w.y1);
  }
}

void convertToGray(const Conversion& c) {
  float min = 65536;
  float max = 0;
  forEachSample(c, [&](const RowReader& row, int column, int x, int y) {
    const float gray = row.gray(column);
    if (c.format.model == ColourModel::kGray16) {
      c.out[placementIndex(c.width, c.height, x, y, c.type)] = gray;
    } else {
      putGray(c.out, c.width, c.height, x, y, static_cast<int>(gray), c.type);
    }
    min = std::min(min, gray);
    max = std::max(max, gray);
  });
  stretchWritten(c, min, max);
}

void convertToColour(const Conversion& c) {
  if (c.format.model == ColourModel::kGray16) {
    const int area = c.width * c.height;
    convertToGray(c);
    copyFloats(c.out + area, c.out, area);
    copyFloats(c.out + 2 * area, c.out, area);
    return;
  }
  forEachSample(c, [&](const RowReader& row, int column, int x, int y) {
    const Bgr pixel = row.colour(column);
    putBgr(c.out, c.width, c.height, x, y, pixel.blue, pixel.green, pixel.red, c.type);
  });
}

FaceEngineResult fillNetInput(const FaceImage& image, float* out, int channels, int width,
                              int height, const ElemList* windows, int type) {
  const int floatsPerWindow = channels * width * height;
  const int first = std::max(windows->rangeFirst, 0);
  const int end = std::min(windows->rangeEnd, windows->count);
  clearFloats(out, std::max(end - first, 1) * floatsPerWindow);
  const PixelFormat* format = findFormat(image.format);
  KVD_TRY(requireValid(format));

  for (int i = first; i < end; ++i, out += floatsPerWindow) {
    const WindowGeometry window =
        windowToPixels(&candidateAt(windows, i), image.width, image.height, width, height);
    const Conversion conversion = {image, *format, window, out, width, height, type};
    channels == 1 ? convertToGray(conversion) : convertToColour(conversion);
  }
  return KVD_OK;
}

// Along one axis, the first of `samples` that lies in the image, and the end of those that do.
int firstInside(float start, float length, int samples) {
  return start < 0 ? limit(truncToInt(0.5f - samples * start / length), 0, samples) : 0;
}

int endInside(float start, float length, int imageLength, int samples) {
  const float excess = start + length - imageLength;
  return excess >= 0 ? limit(truncToInt(samples * (1 - excess / length)), 0, samples) : samples;
}

}  // namespace

bool isReadable(const FaceImage& image) {
  const PixelFormat* format = findFormat(image.format);
  return format && std::all_of(format->components, format->components + 3,
                               [&](const Component& c) { return image.planes[c.plane]; });
}

WindowGeometry windowToPixels(const FaceCandidate* window, int imageWidth, int imageHeight,
                              int width, int height) {
  WindowGeometry g;
  g.left = window->x * imageWidth;
  g.top = window->y * imageHeight;
  g.width = window->w * imageWidth;
  g.height = window->h * imageHeight;
  g.scaleX = g.width / width;
  g.scaleY = g.height / height;
  g.x0 = firstInside(g.left, g.width, width);
  g.y0 = firstInside(g.top, g.height, height);
  g.x1 = endInside(g.left, g.width, imageWidth, width);
  g.y1 = endInside(g.top, g.height, imageHeight, height);
  return g;
}

FaceEngineResult fillNetInputGray(const FaceImage* image, float* out, int width, int height,
                                  const ElemList* windows, int type) {
  return fillNetInput(*image, out, 1, width, height, windows, type);
}

FaceEngineResult fillNetInputColor(const FaceImage* image, float* out, int width, int height,
                                   const ElemList* windows, int type) {
  return fillNetInput(*image, out, 3, width, height, windows, type);
}

void putGray(float* plane, int width, int height, int x, int y, int value, int type) {
  plane[placementIndex(width, height, x, y, type)] = static_cast<float>(limit(value, 0, 255));
}

void putBgr(float* planes, int width, int height, int x, int y, int blue, int green, int red,
            int type) {
  const int area = width * height;
  putGray(planes, width, height, x, y, blue, type);
  putGray(planes + area, width, height, x, y, green, type);
  putGray(planes + 2 * area, width, height, x, y, red, type);
}

void stretchRect(float* plane, int width, int x0, int y0, float min, float max, int x1, int y1) {
  const bool flat = max == min;
  const float gain = flat ? 0 : 255 / (max - min);
  for (int y = y0; y < y1; ++y) {
    float* row = plane + y * width;
    for (int x = x0; x < x1; ++x) row[x] = flat ? 127.5f : gain * (row[x] - min);
  }
}

void padPlanes32(const uint32_t* src, int count, int srcWidth, int srcHeight, uint32_t* dst,
                 int dstWidth, int dstHeight, int top, int left, BorderMode mode, uint32_t value) {
  for (int plane = 0; plane < count; ++plane, src += srcWidth * srcHeight) {
    for (int y = -top; y < dstHeight - top; ++y) {
      const int row = limit(y, 0, srcHeight - 1);
      for (int x = -left; x < dstWidth - left; ++x) {
        const int column = limit(x, 0, srcWidth - 1);
        const bool inside = row == y && column == x;
        *dst++ = inside || mode == kRepeatedBorder ? src[row * srcWidth + column] : value;
      }
    }
  }
}

}  // namespace face_engine
