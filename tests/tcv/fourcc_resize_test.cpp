/*
 * Resizes random frames of every listed pixel format and compares the library's output with a
 * reference that computes each output pixel on its own. Format describes the byte order,
 * RandomFrame builds matching planes, sampleOf reads one sample, and Reference combines these with
 * the position rules. The expect functions then run the resizers over a Reference and compare
 * whole images. Positions are doubles and ties are common, so the reference has to follow the same
 * rounding rules as the library exactly.
 */
#include "tcv/fourcc/fourcc_resize.h"

#include <string>
#include <vector>

#include "tcv/fourcc/cvt.h"
#include "test_images.h"

namespace tolvane::test {
namespace {

// A format told as the letters of its bytes, independently of the library's table: for each plane
// one pixel or, if it holds chroma, one pair of pixels.
struct Format {
  tcv::FourccFormat code;
  // YUYV describes two pixels in four bytes, with two lumas that share one U and one V. BGRA
  // describes a single pixel.
  std::vector<std::string> planes;
  // Number of luma rows that share one chroma row.
  int chromaRowStep;  // 0 without chroma

  bool isGray() const { return code == tcv::kGray; }
  bool isYuv() const { return chromaRowStep > 0; }
};

const Format kFormats[] = {{tcv::kGray, {"Y"}, 0},
                           {tcv::kBgr, {"BGR"}, 0},
                           {tcv::kRgb, {"RGB"}, 0},
                           {tcv::kBgra, {"BGRA"}, 0},
                           {tcv::kRgba, {"RGBA"}, 0},
                           {tcv::kArgb, {"ARGB"}, 0},
                           {tcv::kYuyv, {"YUYV"}, 1},
                           {tcv::kYvyu, {"YVYU"}, 1},
                           {tcv::kUyvy, {"UYVY"}, 1},
                           {tcv::kVyuy, {"VYUY"}, 1},
                           {tcv::kI422h, {"Y", "U", "V"}, 1},
                           {tcv::kI420, {"Y", "U", "V"}, 2},
                           {tcv::kLpi422h, {"Y", "UV"}, 1},
                           {tcv::kNv12, {"Y", "UV"}, 2},
                           {tcv::kNv21, {"Y", "VU"}, 2}};

// Sample (x, y) of a component, counted in that component's own grid.
int sampleOf(const Format& format, const tcv::FourccBuffer& frame, char component, int x, int y) {
  // The loop has no upper bound, so the component must occur in one of the planes.
  for (size_t plane = 0;; ++plane) {
    const std::string& bytes = format.planes[plane];
    const size_t offset = bytes.find(component);
    if (offset == std::string::npos) continue;
    // In packed YUV the luma recurs every two bytes, while a chroma letter recurs once per group.
    // In YUYV, Y number 3 is byte 3 * 2 + 0 = 6 and U number 1 is byte 1 * 4 + 1 = 5.
    const size_t step = component == 'Y' && bytes.size() == 4 ? 2 : bytes.size();
    return frame.plane[plane][y * frame.pitch[plane] + x * step + offset];
  }
}

// Each plane is a block of its own that ends with its last pixel, so that a sanitizer sees every
// read beyond it.
struct RandomFrame {
  RandomFrame(const Format& format, cv::Size size, int padding) {
    // The seed depends only on the size, so a failing case repeats with the same pixels.
    cv::RNG rng(size.area());
    buffer.format = format.code;
    buffer.width = size.width;
    buffer.height = size.height;
    for (size_t i = 0; i < format.planes.size(); ++i) {
      const int letters = static_cast<int>(format.planes[i].size());
      // Chroma planes drop the odd last column: 37 pixels give 18 samples, which is 18 bytes in a
      // U plane and 36 in a UV plane. Packed YUV takes two bytes a pixel, other first planes one
      // byte per letter.
      const int bytes = i > 0 ? size.width / 2 * letters
                              : size.width * (format.isYuv() && letters == 4 ? 2 : letters);
      const int rows = i > 0 ? size.height / format.chromaRowStep : size.height;
      buffer.pitch[i] = bytes + padding;
      // The last row carries no padding. In a 1x1 frame the chroma planes have no rows and the
      // formula can go negative; the minimum of 1 keeps the size valid and the plane pointer
      // non-null.
      blocks[i].resize(std::max(1, (rows - 1) * buffer.pitch[i] + bytes));
      for (uint8_t& byte : blocks[i]) byte = rng.uniform(0, 256);
      buffer.plane[i] = blocks[i].data();
    }
  }

  // The buffer's plane pointers lead into these blocks, so they hold only while this object lives
  // and the blocks are not resized.
  std::vector<uint8_t> blocks[3];
  tcv::FourccBuffer buffer;
};

// Every output pixel by itself.
struct Reference {
  // Both references are borrowed, so the format and the frame must outlive this object.
  const Format& format;
  const tcv::FourccBuffer& frame;
  cv::Rect2d rc;
  cv::Size dsize;
  // Source pixels per output pixel. The initializer reads rc and dsize, which therefore have to be
  // declared first.
  double sx = rc.width / dsize.width;
  double sy = rc.height / dsize.height;

  // Maps pixel centres onto pixel centres. Halving 68 columns to 34 gives sx = 2 and puts output 0
  // at 0.5, exactly between source pixels 0 and 1.
  double sourceX(int i) const { return rc.x + (sx * 0.5 - 0.5) + sx * i; }
  double sourceY(int j) const { return rc.y + (sy * 0.5 - 0.5) + sy * j; }

  uint8_t value(char component, int i, int j, bool linear) const {
    if (!linear) {
      return sampleOf(format, frame, component, naiveNearest(sourceX(i), frame.width),
                      naiveNearest(sourceY(j), frame.height));
    }
    // Blends along the rows first and then between the rows.
    return naiveLinear(sourceY(j), frame.height, [&](int y) {
      return naiveLinear(sourceX(i), frame.width,
                         [&](int x) { return sampleOf(format, frame, component, x, y); });
    });
  }

  // Pixels beyond the last whole chroma sample reuse it: in a frame 37 wide, pixel 36 asks for
  // column 18 and gets 17. A frame too small for any chroma counts as neutral, 128.
  uint8_t chroma(char component, int x, int y) const {
    const int columns = frame.width / 2, rows = frame.height / format.chromaRowStep;
    if (columns == 0 || rows == 0) return 128;
    return sampleOf(format, frame, component, std::min(x, columns - 1), std::min(y, rows - 1));
  }

  cv::Vec3b yuv(int i, int j, bool linear) const {
    // The two modes choose chroma columns differently. At source position 3.5 the linear mode
    // truncates to 3 and halves that to 1, while the nearest mode rounds 1.75 to 2. INT_MAX leaves
    // the upper end open here because chroma() does the clamping.
    const int x = linear ? static_cast<int>(std::max(sourceX(i), 0.0)) / 2
                         : naiveNearest(sourceX(i) / 2, INT_MAX);
    const int y = naiveNearest(sourceY(j), INT_MAX) / format.chromaRowStep;
    return {value('Y', i, j, linear), chroma('U', x, y), chroma('V', x, y)};
  }

  cv::Vec3b values(const std::string& components, int i, int j, bool linear) const {
    return {value(components[0], i, j, linear), value(components[1], i, j, linear),
            value(components[2], i, j, linear)};
  }

  cv::Mat bgr(bool linear) const {
    return imageOf(dsize, [&](int i, int j) {
      return format.isYuv() ? naiveBgr(yuv(i, j, linear))
                            : values(format.isGray() ? "YYY" : "BGR", i, j, linear);
    });
  }

  cv::Mat gray(bool linear) const {
    return imageOf(dsize, [&](int i, int j) {
      return format.isYuv() || format.isGray() ? value('Y', i, j, linear)
                                               : naiveGray(values("BGR", i, j, linear));
    });
  }

  cv::Mat plain() const {
    if (format.isGray()) return gray(false);
    // Only the first three letters are used, so alpha is dropped and the stored order of the
    // colours kept. ARGB has its alpha in front and needs the exception. YUV formats come out as
    // Y, U, V whatever their byte order.
    const std::string stored = format.code == tcv::kArgb ? "RGB" : format.planes[0];
    return imageOf(dsize, [&](int i, int j) {
      return format.isYuv() ? yuv(i, j, false) : values(stored, i, j, false);
    });
  }

  // One component of a picture in the frame's own format.
  cv::Mat resized(char component) const {
    // Luma and colours are blended, whereas chroma below takes the nearest sample.
    if (component != 'U' && component != 'V') {
      return imageOf(dsize, [&](int i, int j) { return value(component, i, j, true); });
    }
    const int step = format.chromaRowStep;
    // Source and output chroma grids are both half as wide, so the step between samples stays sx
    // and only the starting position is halved. For 68 to 34 columns the positions are 0.25, 2.25
    // and so on.
    return imageOf({dsize.width / 2, dsize.height / step}, [&](int i, int j) {
      return chroma(component, naiveNearest(sourceX(0) / 2 + sx * i, INT_MAX),
                    naiveNearest(sourceY(0) / step + sy * j, INT_MAX));
    });
  }
};

void expectMatricesAgree(const Reference& r) {
  // One matrix serves all the calls, so each resizer also has to cope with an output left over in
  // another type.
  cv::Mat out;
  tcv::resizeToBGRLinear(r.frame, r.rc, out, r.dsize);
  EXPECT_TRUE(same(out, r.bgr(true)));
  tcv::resizeToBGRNN(r.frame, r.rc, out, r.dsize);
  EXPECT_TRUE(same(out, r.bgr(false)));
  tcv::resizeToPlainNN(r.frame, r.rc, out, r.dsize);
  EXPECT_TRUE(same(out, r.plain()));
  for (const int linear : {0, 1}) {
    tcv::resizeToGray(r.frame, r.rc, out, r.dsize, linear);
    EXPECT_TRUE(same(out, r.gray(linear))) << "linear " << linear;
  }
}

void expectOwnFormatAgrees(const Reference& r) {
  tcv::FourccBuffer out;
  tcv::resizeYUV(r.frame, r.rc, out, r.dsize);
  ASSERT_EQ(out.format, r.format.code);
  ASSERT_EQ(out.size(), r.dsize);
  // Reads the output back letter by letter, so row padding is never compared and packed and planar
  // formats share the same check. The second Y of a packed format merely repeats the first check.
  for (const std::string& plane : r.format.planes) {
    for (const char component : plane) {
      const cv::Mat expected = r.resized(component);
      const cv::Mat actual = imageOf(expected.size(), [&](int x, int y) {
        return static_cast<uint8_t>(sampleOf(r.format, out, component, x, y));
      });
      EXPECT_TRUE(same(actual, expected)) << component;
    }
  }
}

class FrameResizers : public testing::TestWithParam<Format> {};

TEST_P(FrameResizers, AgreeWithThePerPixelRules) {
  const struct {
    cv::Size frame;
    int padding;
    cv::Rect2d rc;
    cv::Size dsize;
  } cases[] = {
      {{32, 6}, 0, {0, 0, 32, 6}, {32, 6}},               // unscaled
      {{68, 12}, 0, {0, 0, 68, 12}, {34, 6}},             // every position is a tie
      {{37, 23}, 5, {0, 0, 37, 23}, {19, 9}},             // odd, all four edges
      {{37, 23}, 0, {0, 0, 5.5, 3.25}, {33, 11}},         // enlarged at the top left
      {{37, 23}, 0, {30.75, 19.5, 6.25, 3.5}, {47, 13}},  // and at the bottom right
      {{90, 50}, 7, {3.3, 7.9, 81.2, 40.6}, {17, 7}},
      {{9, 7}, 1, {8.999, 6.999, 0.0005, 0.0005}, {1, 1}},
      {{1, 5}, 0, {0, 0, 1, 5}, {3, 7}},
      {{5, 1}, 0, {0, 0, 5, 1}, {17, 3}},
      {{1, 1}, 2, {0, 0, 1, 1}, {2, 2}},
      {{3, 3}, 0, {0, 0, 3, 3}, {8, 8}},
      {{50, 2}, 0, {0.5, 0, 49.5, 2}, {2101, 1}},  // tables too long for the stack
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rc << " of " << c.frame << " to " << c.dsize);
    const RandomFrame frame(GetParam(), c.frame, c.padding);
    // A frame that the library itself rejects would make the comparisons below meaningless, so the
    // test stops here.
    ASSERT_EQ(tcv::findFrameFault(frame.buffer), tcv::kNoError);
    expectMatricesAgree({GetParam(), frame.buffer, c.rc, c.dsize});

    // Output in the frame's own format must have whole chroma samples: 19x9 becomes 20x9 for
    // formats that halve only the width and 20x10 for those that halve the rows too.
    cv::Size legal = c.dsize;
    if (GetParam().isYuv()) legal.width += legal.width % 2;
    if (GetParam().chromaRowStep == 2) legal.height += legal.height % 2;
    expectOwnFormatAgrees({GetParam(), frame.buffer, c.rc, legal});
  }
}

TEST_P(FrameResizers, WriteOnlyTheWindowThatTheyAreGiven) {
  const RandomFrame frame(GetParam(), {20, 10}, 0);
  const Reference reference{GetParam(), frame.buffer, {0, 0, 20, 10}, {21, 4}};
  const cv::Rect window({2, 1}, reference.dsize);
  for (const int type : {CV_8UC1, CV_8UC3}) {
    // The sevens around the window reveal a write outside it. If a resizer allocated a new matrix
    // instead of filling the given one, the window itself would still hold sevens.
    cv::Mat canvas(6, 40, type, cv::Scalar::all(7));
    cv::Mat expected = canvas.clone();
    cv::Mat part = canvas(window);
    if (type == CV_8UC1) {
      tcv::resizeToGray(frame.buffer, part, window.size(), 1);
      reference.gray(true).copyTo(expected(window));
    } else {
      tcv::resizeToBGRNN(frame.buffer, reference.rc, part, window.size());
      reference.bgr(false).copyTo(expected(window));
    }
    EXPECT_TRUE(same(canvas, expected));
  }
}

TEST_P(FrameResizers, FindTheSamePixelsInACopyOfARegion) {
  const RandomFrame frame(GetParam(), {20, 10}, 3);
  tcv::FourccBuffer region;
  // The origin (4, 2) is even, so it falls on a whole chroma sample, and the region reaches the
  // frame's right and bottom edges. Nothing is scaled, so output positions fall exactly on source
  // pixels and no pixel outside the region can influence the result.
  tcv::copy(region, tcv::FourccBuffer::createFromROI(frame.buffer, 4, 2, 16, 8));
  cv::Mat actual, expected;
  tcv::resizeToBGRLinear(region, {0, 0, 16, 8}, actual, {16, 8});
  tcv::resizeToBGRLinear(frame.buffer, {4, 2, 16, 8}, expected, {16, 8});
  EXPECT_TRUE(same(actual, expected));
}

INSTANTIATE_TEST_SUITE_P(AllFormats, FrameResizers, testing::ValuesIn(kFormats),
                         [](const auto& test) { return tcv::getFormatName(test.param.code); });

TEST(FrameResizersDeathTest, RefuseARectangleOutsideTheFrame) {
  const RandomFrame frame(kFormats[0], {8, 8}, 0);
  cv::Mat out;
  // The rectangle ends at 0.5 + 8 = 8.5, past the frame's 8 columns. The second call has a valid
  // rectangle but an output of zero width.
  EXPECT_DEATH(tcv::resizeToGray(frame.buffer, {0.5, 0, 8, 8}, out, {4, 4}, 1),
               "resizeToGray\\(\\)[^\n]*\n.*inSize.*Values:.*rc: Rect");
  // Nothing follows the expression but, under an emulator, the emulator's own word on the abort.
  EXPECT_DEATH(tcv::resizeToBGRNN(frame.buffer, {0, 0, 8, 8}, out, {0, 4}),
               "resizeToBGRNN\\(\\)[^\n]*\n[^\n]*inSize[^\n]*\n([^\n]*qemu[^\n]*\n)?$");
}

}  // namespace
}  // namespace tolvane::test
