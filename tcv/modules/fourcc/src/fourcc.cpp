/*
 * Holds the table of pixel formats and derives from it plane counts, strides, buffer sizes,
 * rectangles within a picture and the checks on a caller's frame. A FourccBuffer either borrows
 * plane pointers or owns one block; `create` gets that block by asking getBufferSize for pitches
 * and row counts, then lays the planes end to end. Copying goes through `view` and `create`,
 * moving through `swap`. The functions on names look up formats in the same table and read picture
 * sizes out of text.
 */
#include "tcv/fourcc/fourcc.h"

#include <charconv>
#include <climits>
#include <cstring>
#include <string_view>

#include "tcv/fourcc/cvt.h"

namespace tcv {
namespace {

using Model = FormatLayout::Model;

// Each component is {plane, offset, step}.
constexpr FormatLayout kLayouts[] = {
    {kGray, "GRAY", Model::kGray, 1, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}},
    {kBgr, "BGR", Model::kColor, 1, {{0, 0, 3}, {0, 1, 3}, {0, 2, 3}}},
    {kRgb, "RGB", Model::kColor, 1, {{0, 2, 3}, {0, 1, 3}, {0, 0, 3}}},
    {kBgra, "BGRA", Model::kColor, 1, {{0, 0, 4}, {0, 1, 4}, {0, 2, 4}}},
    {kRgba, "RGBA", Model::kColor, 1, {{0, 2, 4}, {0, 1, 4}, {0, 0, 4}}},
    {kArgb, "ARGB", Model::kColor, 1, {{0, 3, 4}, {0, 2, 4}, {0, 1, 4}}},
    {kYuyv, "YUYV", Model::kYuv, 1, {{0, 0, 2}, {0, 1, 4}, {0, 3, 4}}},
    {kYvyu, "YVYU", Model::kYuv, 1, {{0, 0, 2}, {0, 3, 4}, {0, 1, 4}}},
    {kUyvy, "UYVY", Model::kYuv, 1, {{0, 1, 2}, {0, 0, 4}, {0, 2, 4}}},
    {kVyuy, "VYUY", Model::kYuv, 1, {{0, 1, 2}, {0, 2, 4}, {0, 0, 4}}},
    {kI422h, "I422H", Model::kYuv, 1, {{0, 0, 1}, {1, 0, 1}, {2, 0, 1}}},
    {kI420, "I420", Model::kYuv, 2, {{0, 0, 1}, {1, 0, 1}, {2, 0, 1}}},
    {kLpi422h, "LPI422H", Model::kYuv, 1, {{0, 0, 1}, {1, 0, 2}, {1, 1, 2}}},
    {kNv12, "NV12", Model::kYuv, 2, {{0, 0, 1}, {1, 0, 2}, {1, 1, 2}}},
    {kNv21, "NV21", Model::kYuv, 2, {{0, 0, 1}, {1, 1, 2}, {1, 0, 2}}},
};

// Must stay a power of two, since getBufferSize rounds up with a mask: 1282 bytes become 1296.
constexpr int kPitchAlignment = 16;

bool hasPlane(const FormatLayout* layout, int plane) {
  return layout && plane >= 0 && plane < layout->planeCount();
}

// Only `text` is folded, and only its ASCII letters, so the table's names must be in upper case.
// Lengths must agree too: "nv1" does not match "NV12".
bool matchesInEitherCase(std::string_view text, std::string_view upperCaseName) {
  return std::equal(
      text.begin(), text.end(), upperCaseName.begin(), upperCaseName.end(),
      [](char c, char upper) { return (c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c) == upper; });
}

// An empty run of digits and a number too large for int both come back as errors of from_chars.
// Zero is accepted.
bool parseSide(std::string_view digits, int& side) {
  constexpr int kMaxSide = 8192;
  const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), side);
  return result.ec == std::errc() && side <= kMaxSide;
}

}  // namespace

const FormatLayout* findLayout(FourccFormat format) {
  for (const FormatLayout& layout : kLayouts) {
    if (layout.format == format) return &layout;
  }
  return nullptr;
}

int planeNumber(FourccFormat format) {
  const FormatLayout* layout = findLayout(format);
  if (!layout) TCV_FATAL(kUnsupportedFormat, "Unknown format 0x%x", format);
  return layout->planeCount();
}

int elemSize(FourccFormat format, int plane) {
  const FormatLayout* layout = findLayout(format);
  if (!hasPlane(layout, plane)) {
    TCV_FATAL(kUnsupportedFormat, "Can not determine element size in plane #%d for format 0x%x",
              plane, format);
  }
  // Component and plane numbers agree for the planes that exist: NV12 gives 1 and 2, packed YUYV
  // gives 2.
  return layout->component[plane].step;
}

int rowStep(FourccFormat format, int plane) {
  const FormatLayout* layout = findLayout(format);
  if (!hasPlane(layout, plane)) {
    TCV_FATAL(kUnsupportedFormat, "Can not determine row step in plane #%d for format 0x%x", plane,
              format);
  }
  return layout->rowStep(plane);
}

FourccBuffer::FourccBuffer(const cv::Mat& im) {
  constexpr FourccFormat kByChannels[] = {kGray, kYuyv, kBgr, kBgra};
  if (im.empty()) return;
  TCV_ASSERT(im.depth() == CV_8U);
  if (im.channels() > 4) return;
  format = kByChannels[im.channels() - 1];
  width = im.cols;
  height = im.rows;
  pitch[0] = static_cast<int>(im.step[0]);
  // No reference to the matrix is kept, so its pixels must outlive this buffer.
  plane[0] = im.data;
}

FourccBuffer FourccBuffer::createFromROI(const FourccBuffer& m, int offx, int offy, int subw,
                                         int subh) {
  TCV_ASSERT_WITH(0 <= offx && subw >= 0 && int64_t{offx} + subw <= m.width, offx, subw, m.width);
  TCV_ASSERT_WITH(0 <= offy && subh >= 0 && int64_t{offy} + subh <= m.height, offy, subh, m.height);
  const FormatLayout* layout = findLayout(m.format);
  if (!layout) TCV_FATAL(kUnsupportedFormat, "");
  // The origin moves back but the size stays, so the rectangle ends earlier by the same amount. In
  // NV12, (5, 7) becomes (4, 6), which is byte 4 of row 3 in the chroma plane.
  if (layout->isYuv()) offx -= offx % 2;
  offy -= offy % layout->chromaRowStep;

  FourccBuffer roi = m.view();
  roi.width = subw;
  roi.height = subh;
  for (int i = 0; i < kMaxPlanes; ++i) {
    roi.plane[i] = hasPlane(layout, i)
                       ? m.row(i, offy / layout->rowStep(i)) + layout->rowBytes(i, offx)
                       : nullptr;
  }
  return roi;
}

FourccBuffer FourccBuffer::view() const {
  FourccBuffer result;
  result.format = format;
  result.width = width;
  result.height = height;
  std::copy_n(pitch, kMaxPlanes, result.pitch);
  std::copy_n(plane, kMaxPlanes, result.plane);
  return result;
}

void FourccBuffer::create(int newWidth, int newHeight, FourccFormat newFormat) {
  // A buffer that only borrows its planes gets a block of its own, even if size and format already
  // match.
  if (owned && format == newFormat && width == newWidth && height == newHeight) return;
  *this = FourccBuffer();
  format = newFormat;
  width = newWidth;
  height = newHeight;

  int rows[kMaxPlanes];
  owned.reset(static_cast<uint8_t*>(fastMalloc(getBufferSize(format, width, height, pitch, rows))));
  plane[0] = owned.get();
  // Each plane starts right after the last row of the one before: NV12 at 1280x720 has its chroma
  // at byte 1280 * 720 = 921600. The first zero pitch marks the end of the planes.
  for (int i = 1; i < kMaxPlanes && pitch[i] != 0; ++i) plane[i] = row(i - 1, rows[i - 1]);
}

// Moving goes through here, so a new field must be added here too, or it would stay behind in the
// source.
void FourccBuffer::swap(FourccBuffer& other) noexcept {
  std::swap(format, other.format);
  std::swap(width, other.width);
  std::swap(height, other.height);
  std::swap(pitch, other.pitch);
  std::swap(plane, other.plane);
  std::swap(owned, other.owned);
}

int getBufferSize(FourccFormat format, int width, int height, int pitch[kMaxPlanes],
                  int rows[kMaxPlanes]) {
  const FormatLayout* layout = findLayout(format);
  if (!layout) TCV_FATAL(kUnsupportedFormat, "");
  TCV_ASSERT(width >= 0 && height >= 0);
  if (layout->chromaRowStep == 2) {
    TCV_ASSERT(width % 2 == 0 && height % 2 == 0);
  } else if (layout->isYuv()) {
    TCV_ASSERT(width % 2 == 0);
  }

  std::fill_n(pitch, kMaxPlanes, 0);
  std::fill_n(rows, kMaxPlanes, 0);
  int64_t total = 0;
  for (int i = 0; i < layout->planeCount(); ++i) {
    const int64_t bytes = (layout->rowBytes(i, width) + kPitchAlignment - 1) & -kPitchAlignment;
    TCV_ASSERT(bytes <= INT_MAX);
    pitch[i] = static_cast<int>(bytes);
    rows[i] = height / layout->rowStep(i);
    total += bytes * rows[i];
    TCV_ASSERT(total <= INT_MAX);
  }
  return static_cast<int>(total);
}

void copy(FourccBuffer& dst, const FourccBuffer& src) {
  if (&dst == &src && dst.ownsPlanes()) return;
  // Taken before `create`, which clears `dst`: a buffer that borrows its planes can thus be copied
  // onto itself and then owns the copy.
  const FourccBuffer source = src.view();
  dst.create(source.width, source.height, source.format);
  const FormatLayout& layout = *findLayout(source.format);
  for (int i = 0; i < kMaxPlanes && dst.pitch[i] != 0; ++i) {
    // Goes row by row because the two pitches may differ; the padding behind each row is not
    // copied.
    const auto bytes = static_cast<size_t>(layout.rowBytes(i, source.width));
    for (int y = 0; y < source.height / layout.rowStep(i); ++y) {
      std::memcpy(dst.row(i, y), source.row(i, y), bytes);
    }
  }
}

ErrorCode findFrameFault(const FourccBuffer& frame) {
  const FormatLayout* layout = findLayout(frame.format);
  if (!layout) return kUnsupportedFormat;
  if (frame.empty()) return kNoError;

  const int planeCount = layout->planeCount();
  if (std::count(frame.plane, frame.plane + planeCount, nullptr) > 0) return kBadDataPointer;
  for (int i = 0; i < planeCount; ++i) {
    const int64_t rowBytes = layout->rowBytes(i, frame.width);
    if (frame.pitch[i] < rowBytes) return kBadStep;
    // Offsets into a plane must fit the 32 bits of the smallest machine.
    const int64_t lastRow = frame.height / layout->rowStep(i) - 1;
    // The last row counts with its pixels only, not its pitch. NV12 of height 1 has no chroma row:
    // lastRow is then -1 and the sum is not positive.
    if (lastRow * frame.pitch[i] + rowBytes > INT_MAX) return kBadSize;
  }
  return kNoError;
}

const char* getFormatName(FourccFormat format) {
  const FormatLayout* layout = findLayout(format);
  return layout ? layout->name : nullptr;
}

FourccFormat getFormat(const String& name) {
  for (const FormatLayout& layout : kLayouts) {
    if (matchesInEitherCase(name.view(), layout.name)) return layout.format;
  }
  return kNoFormat;
}

FourccFormat formatFromFileName(const String& path) {
  const char* point = std::strrchr(path.c_str(), '.');
  return point ? getFormat(point + 1) : kNoFormat;
}

bool sizeFromFileName(cv::Size& size, const String& name) {
  constexpr std::string_view kDigits = "0123456789";
  const std::string_view text = name.view();
  // Only the last x is tried, and an upper-case X only when there is no small one. In
  // "clip_1280x720.nv12" the digits that touch it are 1280 and 720.
  size_t cross = text.rfind('x');
  if (cross == std::string_view::npos) cross = text.rfind('X');
  if (cross == std::string_view::npos) return false;

  const std::string_view before = text.substr(0, cross);
  const std::string_view after = text.substr(cross + 1);
  // Parsed aside, since parseSide may write a side that it then refuses.
  cv::Size parsed;
  // With nothing but digits before the x, npos + 1 wraps to 0 and that whole part is taken.
  if (!parseSide(before.substr(before.find_last_not_of(kDigits) + 1), parsed.width) ||
      !parseSide(after.substr(0, after.find_first_not_of(kDigits)), parsed.height)) {
    return false;
  }
  size = parsed;
  return true;
}

}  // namespace tcv
