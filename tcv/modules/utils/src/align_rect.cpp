/*
 * Rounds rectangles by their four edges rather than by position and size, clipping to the image
 * where one is given. The edges are taken from `src` before `dst` is written, so both may be the
 * same rectangle.
 */
#include "tcv/utils/align_rect.h"

#include <algorithm>
#include <cstdint>

namespace tcv {
namespace {

// Edges are 64 bits wide, so that no rectangle can overflow them.
struct Edges {
  int64_t left, top, right, bottom;
};

Edges edgesOf(const cv::Rect& rect, int64_t margin = 0) {
  // `margin` is 64 bits wide and enters each sum first, which widens the whole sum.
  return {rect.x - margin, rect.y - margin, rect.x + margin + rect.width,
          rect.y + margin + rect.height};
}

cv::Rect between(int64_t left, int64_t top, int64_t right, int64_t bottom) {
  return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
          static_cast<int>(bottom - top)};
}

int64_t within(int64_t edge, int64_t limit) { return std::max<int64_t>(std::min(edge, limit), 0); }
int64_t evenWithin(int64_t edge, int limit) { return within(edge, limit) & ~1; }
// Adding 4 before rounding down gives the nearest multiple: 13 becomes 17, then 16. The limit is
// applied in between, so 21 in an image 18 wide becomes 18, then 16.
int64_t multipleOf8Within(int64_t edge, int limit) { return within(edge + 4, limit) & ~7; }

}  // namespace

void expandRectToEven(cv::Rect& dst, const cv::Rect& src, int imageWidth, int imageHeight,
                      int margin) {
  const Edges e = edgesOf(src, margin);
  dst = between(evenWithin(e.left, imageWidth), evenWithin(e.top, imageHeight),
                evenWithin(e.right, imageWidth), evenWithin(e.bottom, imageHeight));
}

void alignRectX8Y2(cv::Rect& dst, const cv::Rect& src, int imageWidth, int imageHeight) {
  const Edges e = edgesOf(src);
  dst = between(multipleOf8Within(e.left, imageWidth), evenWithin(e.top, imageHeight),
                multipleOf8Within(e.right, imageWidth), evenWithin(e.bottom, imageHeight));
}

void alignRectToEven(cv::Rect& dst, const cv::Rect& src) {
  const Edges e = edgesOf(src);
  // Negative edges also go down, -3 to -4. A rectangle at 2 of width 1 ends up empty, as its right
  // edge 3 becomes 2.
  dst = between(e.left & ~1, e.top & ~1, e.right & ~1, e.bottom & ~1);
}

}  // namespace tcv
