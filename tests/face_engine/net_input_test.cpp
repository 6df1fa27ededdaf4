/*
 * Converts tiny hand-written pictures into network input and compares the floats with exact
 * values. The first four tests go through Picture::convert, which wraps the byte planes in a
 * FaceImage, picks the gray or colour fill by channel count and returns the filled buffer. The
 * last two call windowToPixels and padPlanes32 directly.
 */
#include "net_input.h"

#include <gmock/gmock.h>

#include "candidate_list.h"

namespace face_engine::test {
namespace {

using testing::ElementsAre;
using Bytes = std::vector<uint8_t>;
using Floats = std::vector<float>;

constexpr FaceCandidate kWholeImage = {kNoLabel, 0, 0, 1, 1, 0};

struct Picture {
  uint32_t format;
  int width;
  int height;
  std::vector<Bytes> planes;
  std::vector<int> pitches;

  Floats convert(int channels, int outWidth, int outHeight, FaceCandidate window = kWholeImage,
                 int placement = kUpright) const {
    FaceImage image = {format, width, height, {}, {}};
    for (size_t i = 0; i < planes.size(); ++i) {
      // The image only borrows these buffers, so the planes must outlive the fill call below.
      image.planes[i] = planes[i].data();
      image.pitches[i] = pitches[i];
    }
    // -1 lies outside 0 to 255, so an element that the fill never writes shows up in the
    // comparison.
    Floats out(channels * outWidth * outHeight, -1);
    const auto fill = channels == 1 ? fillNetInputGray : fillNetInputColor;
    EXPECT_EQ(
        fill(&image, out.data(), outWidth, outHeight, CandidateList({window}).list, placement),
        KVD_OK);
    return out;
  }
};

TEST(NetInput, ReadsEveryColourFormat) {
  // Black, white, and blue 10, green 20, red 30: gray 21.83.
  const Picture pictures[] = {
      {KVD_FORMAT_BGR, 3, 1, {{0, 0, 0, 255, 255, 255, 10, 20, 30}}, {9}},
      {KVD_FORMAT_RGB, 3, 1, {{0, 0, 0, 255, 255, 255, 30, 20, 10}}, {9}},
      {KVD_FORMAT_BGRA, 3, 1, {{0, 0, 0, 7, 255, 255, 255, 7, 10, 20, 30, 7}}, {12}},
      {KVD_FORMAT_RGBA, 3, 1, {{0, 0, 0, 7, 255, 255, 255, 7, 30, 20, 10, 7}}, {12}},
  };
  for (const Picture& picture : pictures) {
    SCOPED_TRACE(picture.format);
    EXPECT_THAT(picture.convert(1, 3, 1), ElementsAre(0, 255, 21));
    // Output is planar, blue first, whatever the byte order of the source.
    EXPECT_THAT(picture.convert(3, 3, 1), ElementsAre(0, 255, 10, 0, 255, 20, 0, 255, 30));
  }
}

TEST(NetInput, ReadsEveryYuvFormatWithinItsPlanes) {
  // 5 x 3 pixels, with chroma for 4 x 2 of them. The left pair is neutral, the right has U = 0 and
  // V = 255, which adds -227 to blue, -46 to green and 178 to red.
  const Bytes luma = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 20, 30, 250, 61};
  // The last pixel of the third row, 61, is followed by a U of 99 but no V. It has to take its
  // chroma from the pair before it, so its green is 61 - 46 = 15.
  Bytes packed(20, 0);
  packed.insert(packed.end(), {10, 128, 20, 128, 30, 0, 250, 255, 61, 99});
  const Picture pictures[] = {
      {KVD_FORMAT_YUYV, 5, 3, {packed}, {10}},
      {KVD_FORMAT_NV12, 5, 3, {luma, {128, 128, 0, 255}}, {5, 4}},
      {KVD_FORMAT_NV21, 5, 3, {luma, {128, 128, 255, 0}}, {5, 4}},
      {KVD_FORMAT_I420, 5, 3, {luma, {128, 0}, {128, 255}}, {5, 2, 2}},
      {KVD_FORMAT_YV12, 5, 3, {luma, {128, 255}, {128, 0}}, {5, 2, 2}},
  };
  // Covers 2.25 to 2.625 of the 3 rows, so only the last row counts. The planar formats hold a
  // single chroma row, for the first two rows, which has to serve here too.
  const FaceCandidate lastRow = {kNoLabel, 0, 0.75f, 1, 0.125f, 0};
  for (const Picture& picture : pictures) {
    SCOPED_TRACE(picture.format);
    // Lumas from 10 to 250 are stretched by 255 / 240 = 1.0625, so 61 becomes 51 * 1.0625 =
    // 54.1875.
    EXPECT_THAT(picture.convert(1, 5, 1, lastRow), ElementsAre(0, 10.625, 21.25, 255, 54.1875));
    EXPECT_THAT(picture.convert(3, 5, 1, lastRow),
                ElementsAre(10, 20, 0, 23, 0, 10, 20, 0, 204, 15, 10, 20, 208, 255, 239));
  }
}

TEST(NetInput, StretchesGrayAndAllOfSixteenBits) {
  // Equal pixels leave no range to stretch: gray falls back to the middle, 127.5, while colour
  // keeps the 9.
  const Picture flat = {KVD_FORMAT_GRAY, 2, 1, {{9, 9}}, {2}};
  EXPECT_THAT(flat.convert(1, 2, 1), ElementsAre(127.5, 127.5));
  EXPECT_EQ(flat.convert(3, 2, 1), Floats(6, 9));

  // The samples are 256, 512 and 1280, whose low bytes are all zero. The middle one becomes 256 /
  // 1024 * 255 = 63.75, and here colour is stretched as well.
  const Picture deep = {KVD_FORMAT_GRAY16, 1, 3, {{0, 1, 0, 2, 0, 5}}, {2}};
  EXPECT_THAT(deep.convert(1, 1, 3), ElementsAre(0, 63.75, 255));
  EXPECT_THAT(deep.convert(3, 1, 3), ElementsAre(0, 63.75, 255, 0, 63.75, 255, 0, 63.75, 255));
}

TEST(NetInput, LeavesZerosOutsideTheImageInEveryPlacement) {
  const Picture picture = {KVD_FORMAT_GRAY, 2, 2, {{10, 20, 40, 61}}, {2}};
  const auto placed = [&](int placement) {
    // The window runs from pixel -1 to 2, so one of its three columns misses the image. Gray 10 to
    // 61 is stretched by 5, which also turns the 10 into a zero.
    return picture.convert(1, 3, 2, {kNoLabel, -0.5f, 0, 1.5f, 1, 0}, placement);
  };
  EXPECT_THAT(placed(kUpright), ElementsAre(0, 0, 50, 0, 150, 255));
  // The size passed is still 3 x 2, but this result and the next read as three rows of two.
  EXPECT_THAT(placed(kTransposed), ElementsAre(0, 0, 0, 150, 50, 255));
  EXPECT_THAT(placed(kTurnedLeft), ElementsAre(50, 255, 0, 150, 0, 0));
  EXPECT_THAT(placed(kUpsideDown), ElementsAre(0, 150, 255, 0, 0, 50));

  for (float x : {-1e30f, -3.0f, 1.5f, 1e30f}) {
    EXPECT_EQ(picture.convert(1, 3, 2, {kNoLabel, x, 0, 1, 1, 0}), Floats(6, 0)) << x;
  }
}

TEST(NetInput, FindsThePartOfAWindowThatShowsTheImage) {
  const FaceCandidate window = {kNoLabel, -0.25f, -1 / 6.0f, 1.5f, 4 / 3.0f, 0};
  // The window is 960 x 640 pixels from (-160, -80), or 7.5 x 5 pixels per output cell. The image
  // therefore spans 160 / 7.5 = 21.3 to 800 / 7.5 = 106.7 across, cut to 21 and 106, and 16 to 112
  // down.
  const WindowGeometry g = windowToPixels(&window, 640, 480, 128, 128);
  EXPECT_THAT((std::vector{g.x0, g.y0, g.x1, g.y1}), ElementsAre(21, 16, 106, 112));
}

TEST(NetInput, PadsPlanesWithAConstantOrTheirEdges) {
  const uint32_t planes[] = {1, 2, 3, 4};
  uint32_t padded[12];
  // Two planes of 2 x 1 grow to 3 x 2 each, with one row added above and the spare column on the
  // right. The second call puts the column on the left and the row below.
  padPlanes32(planes, 2, 2, 1, padded, 3, 2, 1, 0, kConstantBorder, 9);
  EXPECT_THAT(padded, ElementsAre(9, 9, 9, 1, 2, 9, 9, 9, 9, 3, 4, 9));
  padPlanes32(planes, 2, 2, 1, padded, 3, 2, 0, 1, kRepeatedBorder, 9);
  EXPECT_THAT(padded, ElementsAre(1, 1, 2, 1, 1, 2, 3, 3, 4, 3, 3, 4));
}

}  // namespace
}  // namespace face_engine::test
