/*
 * Scales a rectangle of a camera picture and converts it while sampling, without storing a whole
 * picture in between. Each resizer first builds a Source, which checks the arguments and then
 * offers the frame's components as planes, along with the sampling grid. Samples go straight to
 * the output through samplePlane, or row by row through forEachRow and a conversion. The Sampler
 * template argument chooses between bilinear and nearest. Chroma is fetched through ColumnPicker
 * when three-channel pixels are made, and on a halved grid when the YUV format is kept.
 */
#include "tcv/fourcc/fourcc_resize.h"

#include <algorithm>
#include <type_traits>
#include <utility>

#include "tcv/core/geometry.h"
#include "tcv/imgproc/color_rows.h"
#include "tcv/imgproc/sampling.h"

namespace tcv {
namespace {

using Model = FormatLayout::Model;

// Stands in for the chroma of a picture that is too narrow or too low to have any.
constexpr uint8_t kNoChroma[] = {kNeutralChroma, kNeutralChroma, kNeutralChroma, kNeutralChroma};

// Output pixel i samples at origin + (i + 0.5) * step - 0.5. Shrinking 4 pixels to 2 gives step 2
// and positions 0.5 and 2.5; enlarging 2 to 4 starts at -0.25, before the first pixel's centre.
// Taking the two halves together first keeps `origin` exact at step 1.
SampleAxis centredAxis(double origin, double extent, int count) {
  const double step = extent / count;
  return {origin + (step * 0.5 - 0.5), step, count};
}

// Checks the arguments, then the format; a failure is reported as the resizer's own. Only the gray
// resizers print the operands of the check.
const FormatLayout& layoutToResize(const FourccBuffer& src, const cv::Rect2d& rc, cv::Size dsize,
                                   const char* resizer, bool printOperands) {
  // NaN fails inSize, and an empty source fails as well, since no rectangle with an area fits in
  // it.
  if (!(inSize(rc, src.size()) && hasArea(rc) && !dsize.empty())) {
    AssertionReport report("inSize(rc, src.size()) && hasArea(rc) && !dsize.empty()", resizer,
                           __FILE__, __LINE__);
    if (printOperands) {
      report.addValue("rc", rc).addValue("src.size()", src.size()).addValue("dsize", dsize);
    }
    std::abort();
  }
  const FormatLayout* layout = findLayout(src.format);
  if (layout) return *layout;
  error(kUnmatchedFormats, resizer, __FILE__, __LINE__, "");
  std::abort();
}

// What one call samples: the grid, and the frame's components as planes of pixels.
class Source {
 public:
  Source(const FourccBuffer& src, const cv::Rect2d& rc, cv::Size dsize, const char* resizer,
         bool printOperands = false)
      : layout(layoutToResize(src, rc, dsize, resizer, printOperands)), frame_(src) {
    grid = {centredAxis(rc.x, rc.width, dsize.width), centredAxis(rc.y, rc.height, dsize.height)};
  }

  // Of a gray or YUV frame.
  PixelPlane luma() const { return pixels(layout.component[0].offset, 1); }

  // Of a colour frame: the three colours in their stored order, and that order.
  PixelPlane colors() const { return pixels(layout.component[1].offset - 1, 3); }
  // In ARGB blue is at byte 3 and red at byte 1, so red comes first. colors() starts one byte
  // before green, here at byte 1, which leaves alpha out.
  ChannelOrder order() const {
    return layout.component[0].offset < layout.component[2].offset ? ChannelOrder::kBlueFirst
                                                                   : ChannelOrder::kRedFirst;
  }

  PixelPlane wholePixels() const { return pixels(0, layout.component[0].step); }

  // Of a YUV frame: U (1) or V (2) alone.
  PixelPlane chroma(int component) const {
    return chromaBytes(layout.component[component].plane, layout.component[component].offset, 1);
  }

  // Of a YUV frame: all that a plane holds for each chroma sample.
  PixelPlane chromaCells(int plane) const {
    // A cell is 1 byte in I420, a pair of 2 in NV12, and in YUYV 4 bytes that also hold two luma
    // samples.
    return chromaBytes(plane, 0, layout.component[1].step);
  }

  const FormatLayout& layout;
  SampleGrid grid;

 private:
  PixelPlane pixels(int offset, int channels) const {
    return {frame_.plane[0] + offset, frame_.pitch[0], frame_.size(), layout.component[0].step,
            channels};
  }

  PixelPlane chromaBytes(int plane, int offset, int channels) const {
    const cv::Size size(frame_.width / 2, frame_.height / layout.chromaRowStep);
    // Pitch and step of 0 make each position read the same neutral bytes; there are four of them,
    // enough for the widest cell.
    if (size.empty()) return {kNoChroma, 0, {1, 1}, 0, channels};
    return {frame_.plane[plane] + offset, frame_.pitch[plane], size, layout.component[1].step,
            channels};
  }

  const FourccBuffer& frame_;
};

template <typename Sampler>
void samplePlane(const PixelPlane& plane, const SampleGrid& grid, uint8_t* dst, size_t pitch) {
  Sampler sampler(plane, grid);
  for (int j = 0; j < grid.y.count; ++j) sampler.sampleRow(j, dst + j * pitch);
}

// Hands each sampled row, padded to whole blocks, to `consume(j, row)`.
template <typename Sampler, typename Consume>
void forEachRow(const PixelPlane& plane, const SampleGrid& grid, Consume consume) {
  Sampler sampler(plane, grid);
  ScratchBuffer<uint8_t> row(paddedToBlocks(grid.x.count * plane.channels));
  for (int j = 0; j < grid.y.count; ++j) {
    sampler.sampleRow(j, row.data());
    consume(j, row.data());
  }
}

// Beside bilinear luma the chroma is that of the left neighbour.
template <typename Sampler>
int chromaColumn(double x, int chromaWidth) {
  if constexpr (std::is_same_v<Sampler, LinearSampler>) {
    // At x = 3.7 luma mixes columns 3 and 4, and the chroma is column 3 / 2 = 1. The clamp serves
    // odd widths: 5 pixels have 2 chroma columns, and x = 4 would ask for a third.
    return std::clamp(truncToInt(x) / 2, 0, chromaWidth - 1);
  } else {
    return nearestIndex(x / 2, chromaWidth);
  }
}

// Samples Y, U and V for every output pixel; `combine` makes the output row of them.
template <typename Sampler>
void sampleYuv(const Source& source, decltype(mergeRow) combine, cv::Mat& dst) {
  const SampleGrid& grid = source.grid;
  const PixelPlane u = source.chroma(1);
  const PixelPlane v = source.chroma(2);
  const int rowStep = source.layout.chromaRowStep;
  // Worked out once from U and used for V too, which has the same size and step in every layout.
  const ColumnPicker columns(u, dst.cols,
                             [&](int i) { return chromaColumn<Sampler>(grid.x(i), u.size.width); });
  ScratchBuffer<uint8_t, 2048> uRow(paddedToBlocks(dst.cols));
  ScratchBuffer<uint8_t, 2048> vRow(paddedToBlocks(dst.cols));
  int pickedRow = -1;

  forEachRow<Sampler>(source.luma(), grid, [&](int j, const uint8_t* yRow) {
    // Picks the nearest luma row among those that have chroma, then divides it down to the chroma
    // row. NV12 of height 5 has 2 chroma rows, so only 4 luma rows are candidates.
    const int row = nearestIndex(grid.y(j), u.size.height * rowStep) / rowStep;
    // Neighbouring output rows can share a chroma row, whose samples are then still in the
    // buffers; -1 makes the first row pick.
    if (std::exchange(pickedRow, row) != row) {
      columns.pickTwo(u.row(row), v.row(row), uRow.data(), vRow.data());
    }
    combine(yRow, uRow.data(), vRow.data(), dst.ptr(j), dst.cols);
  });
}

template <typename Sampler>
void sampleBgr(const Source& source, cv::Mat& dst) {
  switch (source.layout.model) {
    case Model::kGray:
      return forEachRow<Sampler>(source.luma(), source.grid, [&](int j, const uint8_t* row) {
        grayToColorRow(row, dst.ptr(j), 3, dst.cols);
      });
    case Model::kYuv:
      return sampleYuv<Sampler>(source, planarYuvToBgrRow, dst);
    case Model::kColor:
      samplePlane<Sampler>(source.colors(), source.grid, dst.data, dst.step);
      if (source.order() == ChannelOrder::kRedFirst) {
        for (int j = 0; j < dst.rows; ++j) swapRedAndBlueRow(dst.ptr(j), dst.cols);
      }
  }
}

template <typename Sampler>
void sampleGray(const Source& source, cv::Mat& dst) {
  // Y serves as gray unchanged, so for a YUV frame only luma is sampled.
  if (source.layout.model != Model::kColor) {
    return samplePlane<Sampler>(source.luma(), source.grid, dst.data, dst.step);
  }
  forEachRow<Sampler>(source.colors(), source.grid, [&](int j, const uint8_t* row) {
    colorToGrayRow(row, 3, source.order(), dst.ptr(j), dst.cols);
  });
}

// The cells of a packed format bring luma with them, which sampleLuma then replaces.
void sampleChromaCells(const Source& source, FourccBuffer& dst) {
  const FormatLayout& layout = source.layout;
  const auto subsample = [](const SampleAxis& axis, int factor) {
    // `step` stays because output and source are both coarser by `factor`. With first 0.5 and step
    // 2, output pixel 6 lies at 12.5, which is 6.25 in chroma columns; chroma sample 3 lies at
    // 0.25 + 3 * 2 = 6.25 as well.
    return SampleAxis{axis.first / factor, axis.step, axis.count / factor};
  };
  const SampleGrid grid{subsample(source.grid.x, 2),
                        subsample(source.grid.y, layout.chromaRowStep)};
  for (int plane = layout.component[1].plane; plane < layout.planeCount(); ++plane) {
    samplePlane<NearestSampler>(source.chromaCells(plane), grid, dst.plane[plane],
                                dst.pitch[plane]);
  }
}

void sampleLuma(const Source& source, FourccBuffer& dst) {
  if (source.layout.planeCount() > 1) {
    return samplePlane<LinearSampler>(source.luma(), source.grid, dst.plane[0], dst.pitch[0]);
  }
  // In YUYV luma takes every second byte from 0, in UYVY from 1; the chroma bytes between them
  // stay as they are.
  forEachRow<LinearSampler>(source.luma(), source.grid, [&](int j, const uint8_t* row) {
    uint8_t* packed = dst.row(0, j) + source.layout.component[0].offset;
#pragma GCC unroll 8
    for (int i = 0, width = source.grid.x.count; i < width; ++i) packed[2 * i] = row[i];
  });
}

}  // namespace

void resizeYUV(const FourccBuffer& src, const cv::Rect2d& rc, FourccBuffer& dst, cv::Size dsize) {
  const Source source(src, rc, dsize, __func__);
  // `create` also insists on even sizes where chroma is halved, on which the divided counts in
  // sampleChromaCells rely.
  dst.create(dsize.width, dsize.height, src.format);
  if (source.layout.isYuv()) {
    // Chroma must come first: in packed formats its cells overwrite the luma bytes.
    sampleChromaCells(source, dst);
    sampleLuma(source, dst);
  } else {
    samplePlane<LinearSampler>(source.wholePixels(), source.grid, dst.plane[0], dst.pitch[0]);
  }
}

void resizeToBGRLinear(const FourccBuffer& src, const cv::Rect2d& rc, cv::Mat& dst,
                       cv::Size dsize) {
  const Source source(src, rc, dsize, __func__);
  dst.create(dsize, CV_8UC3);
  sampleBgr<LinearSampler>(source, dst);
}

void resizeToBGRNN(const FourccBuffer& src, const cv::Rect2d& rc, cv::Mat& dst, cv::Size dsize) {
  const Source source(src, rc, dsize, __func__);
  dst.create(dsize, CV_8UC3);
  sampleBgr<NearestSampler>(source, dst);
}

void resizeToPlainNN(const FourccBuffer& src, const cv::Rect2d& rc, cv::Mat& dst, cv::Size dsize) {
  const Source source(src, rc, dsize, __func__);
  const bool gray = source.layout.model == Model::kGray;
  dst.create(dsize, gray ? CV_8UC1 : CV_8UC3);
  if (source.layout.isYuv()) {
    sampleYuv<NearestSampler>(source, mergeRow, dst);
  } else {
    // RGB stays RGB here, whereas sampleBgr would swap it; alpha is dropped.
    samplePlane<NearestSampler>(gray ? source.luma() : source.colors(), source.grid, dst.data,
                                dst.step);
  }
}

void resizeToGray(const FourccBuffer& src, const cv::Rect2d& rc, cv::Mat& dst, cv::Size dsize,
                  int linear) {
  const Source source(src, rc, dsize, __func__, true);
  dst.create(dsize, CV_8UC1);
  linear ? sampleGray<LinearSampler>(source, dst) : sampleGray<NearestSampler>(source, dst);
}

void resizeToGray(const FourccBuffer& src, cv::Mat& dst, cv::Size dsize, int linear) {
  // An empty frame makes a rectangle without area, which the checks refuse.
  resizeToGray(src, cv::Rect2d(0, 0, src.width, src.height), dst, dsize, linear);
}

}  // namespace tcv
