/*
 * Checks the frame descriptor that the resizers read from: how its planes are laid out, when it
 * owns its memory, how regions and matrices become frames, and which foreign frames cvt turns
 * away. The rest covers reading formats and sizes from names. Ownership is the recurring theme: a
 * buffer made by create holds its own block, while views, regions and converted frames point into
 * memory that someone else must keep alive.
 */
#include "tcv/fourcc/fourcc.h"

#include <climits>

#include <gmock/gmock.h>

#include "tcv/fourcc/cvt.h"

namespace tolvane::test {
namespace {

using tcv::FourccBuffer;
using testing::ElementsAre;

TEST(FourccBuffer, LaysItsPlanesOutInOneBlock) {
  int pitch[4], rows[4];
  // Each pitch is rounded up to a multiple of 16. 33 BGR pixels take 99 bytes, so 112 a row and
  // 1120 in all; I420 at 100x50 takes 112 * 50 + 2 * 64 * 25 = 8800.
  EXPECT_EQ(tcv::getBufferSize(tcv::kNv21, 640, 480, pitch, rows), 460800);
  EXPECT_EQ(tcv::getBufferSize(tcv::kBgr, 33, 10, pitch, rows), 1120);
  EXPECT_EQ(tcv::getBufferSize(tcv::kI420, 100, 50, pitch, rows), 8800);
  EXPECT_THAT(rows, ElementsAre(50, 25, 25, 0));

  FourccBuffer buffer;
  buffer.create(100, 50, tcv::kI420);
  uint8_t* block = buffer.plane[0];
  EXPECT_THAT(buffer.pitch, ElementsAre(112, 64, 64, 0));
  EXPECT_THAT(buffer.plane, ElementsAre(block, block + 5600, block + 7200, nullptr));
  EXPECT_DEATH(buffer.create(100, 51, tcv::kNv12), "height % 2 == 0");
  EXPECT_DEATH(buffer.create(101, 50, tcv::kYuyv), "width % 2 == 0");
}

TEST(FourccBuffer, KeepsItsOwnBlockButNeverAdoptsAnother) {
  FourccBuffer first;
  first.create(8, 4, tcv::kNv12);
  uint8_t* block = first.plane[0];
  block[0] = 42;
  // Creating the same size and format again must keep the block, which the 42 written before
  // proves; moving then hands that block over.
  first.create(8, 4, tcv::kNv12);
  const FourccBuffer second = std::move(first);
  EXPECT_EQ(second.plane[0], block);
  EXPECT_EQ(block[0], 42);

  FourccBuffer view = second.view();
  EXPECT_EQ(view.plane[1], second.plane[1]);
  // The view already has the requested shape, but it does not own the block, so create has to
  // allocate one of its own instead of writing into second's memory.
  view.create(8, 4, tcv::kNv12);
  EXPECT_NE(view.plane[0], block);
}

TEST(FourccBuffer, StartsARegionOnAWholeChromaSample) {
  FourccBuffer frame;
  frame.create(16, 8, tcv::kNv12);
  const FourccBuffer region = FourccBuffer::createFromROI(frame, 5, 3, 4, 4);
  EXPECT_THAT(region.plane,
              ElementsAre(frame.plane[0] + 2 * 16 + 4, frame.plane[1] + 16 + 4, nullptr, nullptr));
}

TEST(FourccBuffer, TakesItsFormatFromTheChannelsOfAMatrix) {
  const tcv::FourccFormat formats[] = {tcv::kGray, tcv::kYuyv, tcv::kBgr, tcv::kBgra,
                                       tcv::kNoFormat};
  for (int channels = 1; channels <= 5; ++channels) {
    // Cutting out six columns leaves the row step at the full ten, so the pitch must come from the
    // matrix's step and not from its width.
    const cv::Mat image = cv::Mat(4, 10, CV_8UC(channels)).colRange(2, 8);
    const FourccBuffer buffer(image);
    EXPECT_EQ(buffer.format, formats[channels - 1]);
    EXPECT_EQ(buffer.plane[0], channels < 5 ? image.data : nullptr);
    EXPECT_EQ(buffer.pitch[0], channels < 5 ? 10 * channels : 0);
  }
}

TEST(Cvt, RefusesWhatTheResizersCouldNotRead) {
  // cvt is handed a type of its caller's, so it works by the names of these members and they
  // cannot be renamed freely.
  struct Frame {
    uint32_t format;
    int width, height;
    uint8_t* plane[4];
    int pitch[4];
  };
  // One byte stands for planes that claim to be far larger, so cvt may compare the pointers but
  // must not read through them.
  uint8_t p[1] = {};
  // A pitch must cover the row: 7 pixels of UYVY need 14 bytes, so 13 is refused, while 7 pixels
  // of NV21 need just 6 in the chroma plane. 2^30 BGRA pixels need 2^32 bytes, which would wrap to
  // 0 in 32 bits. Frames with a zero or negative dimension pass even without planes.
  const std::pair<Frame, int> cases[] = {
      {{tcv::kNv21, 7, 5, {p, p}, {7, 6}}, tcv::kNoError},
      {{tcv::kNv21, 0, 4, {}, {}}, tcv::kNoError},
      {{tcv::kNv21, 8, INT_MIN, {}, {}}, tcv::kNoError},
      {{0x303, 8, 4, {p}, {32}}, tcv::kUnsupportedFormat},
      {{0, 0, 0, {}, {}}, tcv::kUnsupportedFormat},
      {{tcv::kGray, 8, 4, {}, {8}}, tcv::kBadDataPointer},
      {{tcv::kI420, 8, 4, {p, p}, {8, 4, 4}}, tcv::kBadDataPointer},
      {{tcv::kI420, 8, 4, {p, p, p}, {8, 4, 3}}, tcv::kBadStep},
      {{tcv::kNv12, 8, 4, {p, p}, {8, 7}}, tcv::kBadStep},
      {{tcv::kUyvy, 7, 4, {p}, {13}}, tcv::kBadStep},
      {{tcv::kGray, 8, 4, {p}, {-8}}, tcv::kBadStep},
      {{tcv::kBgra, 1 << 30, 1, {p}, {INT_MAX}}, tcv::kBadStep},
      {{tcv::kGray, 8, 4, {p}, {INT_MAX}}, tcv::kBadSize},
  };
  for (const auto& [frame, code] : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << frame.format << ' ' << frame.pitch[0]);
    FourccBuffer buffer;
    // The buffer starts with a block of its own, so the checks below show that cvt lets go of it
    // whether it accepts the frame or not.
    buffer.create(2, 2, tcv::kGray);
    // Clears whatever code is still pending, so that the one taken below comes from cvt.
    tcv::takeErrorCode();
    const bool accepted = tcv::cvt(frame, buffer);
    EXPECT_EQ(accepted, code == tcv::kNoError);
    EXPECT_EQ(tcv::takeErrorCode(), code);
    EXPECT_EQ(buffer.plane[0], accepted ? frame.plane[0] : nullptr);
    EXPECT_EQ(buffer.pitch[1], accepted ? frame.pitch[1] : 0);
    EXPECT_FALSE(buffer.ownsPlanes());
  }
}

TEST(FormatNames, AreFoundInEitherCase) {
  EXPECT_EQ(tcv::getFormat("nv21"), 0x802u);
  EXPECT_EQ(tcv::formatFromFileName("a.b.yuyv"), 0x501u);
  for (const char* name : {"", "NV16", "BG", "a name of far more than twenty characters"}) {
    EXPECT_EQ(tcv::getFormat(name), tcv::kNoFormat) << name;
  }
  // Without a dot there is no extension, even if the whole name is that of a format.
  EXPECT_EQ(tcv::formatFromFileName("I420"), tcv::kNoFormat);
  EXPECT_EQ(tcv::getFormatName(tcv::FourccFormat{0x303}), nullptr);
}

TEST(SizeFromFileName, ReadsTheDigitsAroundTheLastCross) {
  // The last cross of 1280x720_X has no digits beside it, yet the size is still found.
  for (const char* name : {"frame2_1280x720.nv21", "1280X720", "1280x720_X"}) {
    cv::Size size;
    EXPECT_TRUE(tcv::sizeFromFileName(size, name)) << name;
    EXPECT_EQ(size, cv::Size(1280, 720));
  }
  // 4294967297 is 2^32 + 1 and would pass for 1 if it were read into 32 bits. A refused name must
  // leave the caller's size as it was.
  for (const char* name : {"", "x720", "1280x", "9000x720", "4294967297x1", "2x-2", "2x2.xyz"}) {
    cv::Size size(1, 2);
    EXPECT_FALSE(tcv::sizeFromFileName(size, name)) << name;
    EXPECT_EQ(size, cv::Size(1, 2));
  }
}

}  // namespace
}  // namespace tolvane::test
