/*
 * Exercises the base layer: error reports, bounded text, the log sink, the replaceable memory
 * manager, the stopwatch, integer roots, rounding and rectangle geometry. The pending error code,
 * the installed manager and the stopwatch's nesting outlive a single call. The tests therefore
 * take the codes they raise and balance installations with drops and starts with stops; a leftover
 * would reach the next test in the same process.
 */
#include <cmath>
#include <cstdio>
#include <set>

#include <gmock/gmock.h>

#include "support/captured_log.h"
#include "tcv/base/alloc.h"
#include "tcv/base/error.h"
#include "tcv/base/mat_allocator.h"
#include "tcv/base/utility.h"
#include "tcv/core/geometry.h"

namespace tcv {
namespace {

using testing::ElementsAre;
using testing::MatchesRegex;
using tolvane::test::CapturedLog;

TEST(Error, IsLoggedWithItsPlaceAndStaysPendingUntilTaken) {
  CapturedLog log;
  TCV_ERROR(kBadSize, "%d too many", 3);
  // The first error is still pending here, so a reminder is logged between the two reports. The
  // null function name is printed as unknown_function.
  error(kNotFound, nullptr, "file", 7, "");
  EXPECT_THAT(
      log.take(),
      ElementsAre("Error: Incorrect size of input array (3 too many)",
                  MatchesRegex(R"(    Failed in tests/tcv/base_test.cpp: [0-9]+, TestBody\(\))"),
                  "Reset the error code before setting new one", "Error: Not found ()",
                  "    Failed in file: 7, unknown_function()"));
  // Setting a code returns the one it replaces; taking it returns it once and leaves 0. Neither
  // logs anything, as the empty capture below shows.
  EXPECT_EQ(setErrorCode(kOperationFailed), -970);
  EXPECT_EQ(takeErrorCode(), -971);
  EXPECT_EQ(takeErrorCode(), 0);
  EXPECT_THAT(log.take(), ElementsAre());

  EXPECT_STREQ(errorString(-964), "OpenGL API call error");
  EXPECT_STREQ(errorString(7), "Unknown status code 7");
  EXPECT_STREQ(errorString(INT_MIN), "Unknown error code -2147483648");
}

TEST(ErrorDeathTest, TextsAreBounded) {
  // The limits differ by one: format accepts 1023 characters and dies at 1024, while TCV_ERROR
  // already dies at 1023. logMessage cuts its text instead, here from 2000 characters to 1023.
  EXPECT_EQ(format("%1023d", 1).size(), 1023U);
  EXPECT_DEATH(format("%1024d", 1), "'n < STR_BUFSZ'.*n: 1024");
  EXPECT_DEATH(TCV_ERROR(kBadSize, "%1023d", 1), "'n < STR_BUFSZ - 1'.*n: 1023");

  CapturedLog log;
  logMessage(kLogError, kLogTag, "%2000d", 1);
  EXPECT_EQ(log.take().at(0).size(), 1023U);
}

TEST(ErrorDeathTest, AssertionPrintsItsConditionAndOperands) {
  const cv::Mat image(2, 3, CV_16SC3);
  // Sizes print as width x height, so 2 rows by 3 columns becomes 3x2; the next x3 is the channel
  // count and D3 the depth number of CV_16S.
  EXPECT_DEATH(TCV_ASSERT_WITH(image.depth() == CV_8U, image, image.size(), image.empty()),
               R"(Expression: 'image.depth\(\) == CV_8U'.*Values:.*    image: Mat \(3x2x3 D3\))"
               R"(.*image.size\(\): Size \(3x2\).*image.empty\(\): false)");
}

TEST(Log, FileSinkWritesTheLevelsLetter) {
  char text[32] = {};
  FILE* stream = fmemopen(text, sizeof text, "w");
  fileLogSink(kLogWarning, "tag", "line", stream);
  // The stream is buffered, so the text is sure to be in the array only after closing has flushed
  // it.
  std::fclose(stream);
  EXPECT_STREQ(text, "W/tag: line\n");
}

// Hands out blocks at every misalignment in turn.
struct SkewedHeap {
  // (size + 31) & ~15 is a multiple of 16 and at least size + 16, which leaves room for a skew of
  // up to 15. A request for 1 byte gets 32, and with skew 15 there are still 17 bytes behind the
  // returned pointer.
  static void* allocate(void* self, size_t size) {
    auto& heap = *static_cast<SkewedHeap*>(self);
    const size_t skew = heap.calls++ % 16;
    return *heap.blocks.insert(static_cast<char*>(std::aligned_alloc(16, (size + 31) & ~15)) + skew)
                .first;
  }
  // Erasing must find the block exactly once, so a double release or a foreign pointer fails the
  // test. The underlying address is a multiple of 16, so the remainder of the block's address is
  // its skew, and subtracting it gives free() the original pointer.
  static void release(void* self, void* block) {
    ASSERT_EQ(static_cast<SkewedHeap*>(self)->blocks.erase(block), 1U);
    std::free(static_cast<char*>(block) - reinterpret_cast<uintptr_t>(block) % 16);
  }
  // The heap passes itself as the manager's context, so it has to outlive the last block that may
  // come back to it.
  bool install() { return setMemoryManager(allocate, release, this); }

  std::set<void*> blocks;
  size_t calls = 0;
};

bool dropManager() { return setMemoryManager(nullptr, nullptr, nullptr); }

TEST(MemoryManager, CountsInstallationsAndRefusesASecondManager) {
  CapturedLog quiet;
  SkewedHeap heap;
  SkewedHeap other;
  EXPECT_TRUE(dropManager());
  EXPECT_TRUE(heap.install() && heap.install());
  EXPECT_FALSE(other.install());
  EXPECT_EQ(takeErrorCode(), kBadInvokeLogic);

  // Two installations need two drops, so after this one the heap still serves the loop. Its 16
  // calls go through skews 0 to 15 once each, and fastMalloc must return an aligned pointer for
  // all of them. The drop after the loop is the second, so the last allocation no longer reaches
  // the heap.
  dropManager();
  for (int size = 0; size < 16; ++size) {
    void* block = fastMalloc(size);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0U);
    fastFree(block);
  }
  dropManager();
  fastFree(fastMalloc(1));
  EXPECT_EQ(heap.calls, 16U);
  EXPECT_EQ(other.calls, 0U);
}

TEST(MemoryManager, EveryBlockGoesBackToWhereItCameFrom) {
  SkewedHeap heap;
  void* fromBefore = fastMalloc(8);
  heap.install();
  cv::Mat matrix;
  {
    const OpenCvScope scope;
    matrix = cv::Mat::ones(3, 5, CV_32F) * 2;
    const MemoryManagerBypass bypass(true);
    const Vector<int> bypassing(9);
    // Only the matrix's data is counted: fromBefore is older than the manager, and the vector was
    // allocated under the bypass.
    EXPECT_EQ(heap.blocks.size(), 1U);
  }
  // The manager is still installed, yet it must not see this block: SkewedHeap::release would fail
  // on a pointer that it never handed out.
  fastFree(fromBefore);
  dropManager();
  EXPECT_EQ(cv::sum(matrix)[0], 30);
  // The matrix outlives the manager's removal, and its data must still go back to the heap, or
  // blocks would not end up empty.
  matrix.release();
  EXPECT_TRUE(heap.blocks.empty());
}

TEST(MemoryManagerDeathTest, EndsTheProcessWhenItCannotGoOn) {
  // Adding more than 8 bytes of overhead to this size would wrap it around to a small one.
  EXPECT_DEATH(fastFree(fastMalloc(SIZE_MAX - 8)), "Failed to allocate");
  void* foreign[8] = {};
  EXPECT_DEATH(fastFree(&foreign[4]), "Unaligned pointer");
}

TEST(UtilityDeathTest, StopwatchNestsFifteenDeep) {
  for (int i = 0; i < 15; ++i) tictoc(true);
  // A death test runs its statement in a child process, so the nesting depth here stays 15 and the
  // fifteen stops below bring it back to zero.
  EXPECT_DEATH(tictoc(true), "Too much calls");
  for (int i = 0; i < 15; ++i) EXPECT_GE(tictoc(false), 0);
  EXPECT_DEATH(tictoc(false), "No previous call");
}

TEST(Utility, IntegerRootStepsAtEverySquare) {
  // A floor root can change only at a perfect square, so checking each square and the number
  // before it covers every step. The largest, 65535 * 65535 = 4294836225, still fits 32 bits.
  for (uint32_t root = 1; root <= 0xFFFF; ++root) {
    ASSERT_EQ(isqrt(root * root), root);
    ASSERT_EQ(isqrt(root * root - 1), root - 1);
  }
  EXPECT_EQ(isqrt(0xFFFFFFFF), 0xFFFFU);
}

TEST(Rounding, AgreesWithTheMathsLibraryAndSaturates) {
  for (const double tie : {0.5, 1.5, 2.5, 1000.5, 2147483646.5}) {
    // The neighbours of a tie expose the shortcut floor(x + 0.5): for the double just below 0.5
    // that sum rounds to 1, although the answer is 0.
    for (const double value : {std::nextafter(tie, 0.0), tie, std::nextafter(tie, 1e10)}) {
      EXPECT_EQ(roundToInt(value), std::round(value));
      EXPECT_EQ(roundToInt(-value), std::round(-value));
    }
  }
  EXPECT_EQ(roundToInt(INFINITY), INT_MAX);
  EXPECT_EQ(roundToInt(-1e30), INT_MIN);
  EXPECT_EQ(roundToInt(NAN), 0);
  EXPECT_EQ(truncToInt(-5.9), -5);
  EXPECT_EQ(saturateTo<uint8_t>(300), 255);
}

TEST(Geometry, ClipsRoundsAndOverlaps) {
  const cv::Size image(640, 480);
  EXPECT_EQ(clipRect(cv::Rect2d(-10, 470, 50, 50), image), cv::Rect2d(0, 470, 40, 10));
  // 700 + INT_MAX does not fit an int, so the right edge cannot be computed in that type. What
  // lies outside comes back as an empty rectangle on the image's border.
  EXPECT_EQ(clipRect(cv::Rect(700, -90, INT_MAX, 50), image), cv::Rect(640, 0, 0, 0));
  EXPECT_FALSE(hasArea(clipRect(cv::Rect2d(NAN, 0, 10, 10), image)));
  // The edges are rounded, not the size: 10.5 and 30.7 give 11 and 31, a width of 20; -0.5 and 1.5
  // give -1 and 2, a height of 3.
  EXPECT_EQ(roundEdges({10.5, -0.5, 20.2, 2}), cv::Rect(11, -1, 20, 3));
  // The overlap is 2 * 2 = 4 and the union 8 + 8 - 4 = 12. Rectangles that merely touch score 0.
  EXPECT_EQ(intersectionOverUnion({0, 0, 4, 2}, {2, 0, 4, 2}), 1.0 / 3);
  EXPECT_EQ(intersectionOverUnion({0, 0, 4, 2}, {4, 0, 4, 2}), 0);
}

}  // namespace
}  // namespace tcv
