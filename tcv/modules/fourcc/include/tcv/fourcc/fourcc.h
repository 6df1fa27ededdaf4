// The camera's pixel formats, and FourccBuffer, which describes or owns a picture in one of them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include <opencv2/core/mat.hpp>

#include "tcv/base/alloc.h"
#include "tcv/base/error.h"

namespace tcv {

enum FourccFormat : uint32_t {
  kNoFormat = 0,
  kGray = 0x701,
  kBgr = 0x201,
  kRgb = 0x204,
  kBgra = 0x302,
  kRgba = 0x305,
  kArgb = 0x304,
  kYuyv = 0x501,
  kYvyu = 0x502,
  kUyvy = 0x503,
  kVyuy = 0x504,
  kI422h = 0x603,
  kI420 = 0x601,
  kLpi422h = 0x803,
  kNv12 = 0x801,
  kNv21 = 0x802,
};

constexpr int kMaxPlanes = 4;

// Where a format keeps its components. A YUV picture has width / 2 chroma columns and
// height / chromaRowStep chroma rows, both rounded down: the last column or row of an odd size
// shares the chroma of its neighbour.
struct FormatLayout {
  enum class Model { kGray, kColor, kYuv };

  // In a row of `plane`, sample i lies at byte offset + i * step.
  struct Component {
    int plane;
    int offset;
    int step;
  };

  FourccFormat format;
  const char* name;
  Model model;
  int chromaRowStep;
  Component component[3];  // B, G, R or Y, U, V; the one value three times for gray

  constexpr bool isYuv() const { return model == Model::kYuv; }
  constexpr int planeCount() const { return std::max(component[1].plane, component[2].plane) + 1; }
  constexpr int rowStep(int plane) const { return plane == 0 ? 1 : chromaRowStep; }

  // The bytes that the first `width` pixels take in a row of the plane.
  constexpr int64_t rowBytes(int plane, int width) const {
    return plane == 0 ? int64_t{width} * component[0].step : int64_t{width / 2} * component[1].step;
  }
};

// Null for an unsupported format.
const FormatLayout* findLayout(FourccFormat format);

// These end the process for a format or plane that does not exist.
int planeNumber(FourccFormat format);
int elemSize(FourccFormat format, int plane);  // bytes from one sample to the next
int rowStep(FourccFormat format, int plane);   // picture rows for each row of the plane

// A picture in up to four planes. It either owns one block that holds them all, or describes
// memory of somebody else and is valid only while that memory lives.
class FourccBuffer {
 public:
  FourccBuffer() = default;

  // Describes an 8-bit matrix: GRAY, YUYV, BGR or BGRA by its channels, else no format.
  explicit FourccBuffer(const cv::Mat& im);

  // The buffer that is moved from is left empty.
  FourccBuffer(FourccBuffer&& other) noexcept { swap(other); }
  FourccBuffer& operator=(FourccBuffer&& other) noexcept {
    FourccBuffer(std::move(other)).swap(*this);
    return *this;
  }

  // Describes a rectangle inside `m`. An origin within a chroma sample moves back to its start.
  static FourccBuffer createFromROI(const FourccBuffer& m, int offx, int offy, int subw, int subh);

  // Describes the same pixels without owning them.
  FourccBuffer view() const;

  // Owns uninitialised planes afterwards, the same ones if it already owned such a picture. The
  // size must be even wherever the format halves its chroma.
  void create(int newWidth, int newHeight, FourccFormat newFormat);

  cv::Size size() const { return {width, height}; }
  bool empty() const { return width <= 0 || height <= 0; }
  bool ownsPlanes() const { return owned != nullptr; }

  uint8_t* row(int planeIndex, int y) const {
    return plane[planeIndex] + static_cast<ptrdiff_t>(y) * pitch[planeIndex];
  }

  FourccFormat format = kNoFormat;
  int width = 0;
  int height = 0;
  int pitch[kMaxPlanes] = {};  // bytes from row to row
  uint8_t* plane[kMaxPlanes] = {};

 private:
  void swap(FourccBuffer& other) noexcept;

  std::unique_ptr<uint8_t, FastFree> owned;
};

// The layout that `create` makes, with zeros for absent planes. Returns the bytes of all planes.
int getBufferSize(FourccFormat format, int width, int height, int pitch[kMaxPlanes],
                  int rows[kMaxPlanes]);

// Makes `dst` own a copy of the pixels, which must not lie in a block that it owns already.
void copy(FourccBuffer& dst, const FourccBuffer& src);

// Null for an unsupported format.
const char* getFormatName(FourccFormat format);

// By name, or by a file name's extension, in either case; kNoFormat when there is no such format.
FourccFormat getFormat(const String& name);
FourccFormat formatFromFileName(const String& path);

// Reads a size such as "1280x720", of at most 8192 a side. On failure `size` stays as it was.
bool sizeFromFileName(cv::Size& size, const String& name);

}  // namespace tcv
