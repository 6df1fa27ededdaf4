// Rectangles: centres, clipping, overlap and rounding. Beware of OpenCV's implicit conversion from
// Rect2d to Rect, which sends ties to even: use roundEdges or roundFields.
#pragma once

#include <algorithm>

#include <opencv2/core/types.hpp>

#include "tcv/core/rounding.h"

namespace tcv {

// For integer rectangles the halves here and in rectAround are truncated.
template <typename T>
cv::Point_<T> centreOf(const cv::Rect_<T>& rect) {
  return {rect.x + rect.width / 2, rect.y + rect.height / 2};
}

template <typename T>
cv::Rect_<T> rectAround(cv::Point_<T> centre, cv::Size_<T> size) {
  return {centre.x - size.width / 2, centre.y - size.height / 2, size.width, size.height};
}

// A whole size about a fractional centre, placed by whole halves: an odd side has its extra pixel
// after the centre.
inline cv::Rect2d rectAroundWhole(cv::Point2d centre, cv::Size size) {
  const cv::Point half(size.width / 2, size.height / 2);
  return {centre - cv::Point2d(half), cv::Size2d(size)};
}

inline cv::Rect2d scaleAboutCentre(const cv::Rect2d& rect, double factor) {
  return rectAround(centreOf(rect), rect.size() * factor);
}

// A rectangle of that size in the middle of `rect`. Unlike rectAround(centreOf(rect), size), it
// gives back exactly `rect` for the size that `rect` has.
inline cv::Rect2d centredIn(const cv::Rect2d& rect, cv::Size2d size) {
  return {rect.x + (rect.width - size.width) / 2, rect.y + (rect.height - size.height) / 2,
          size.width, size.height};
}

// Adds `padding` times the size, half on either side. The last bit may differ from that of
// scaleAboutCentre(rect, 1 + padding).
inline cv::Rect2d padRect(const cv::Rect2d& rect, double padding) {
  return {rect.x - padding / 2 * rect.width, rect.y - padding / 2 * rect.height,
          rect.width * (1 + padding), rect.height * (1 + padding)};
}

// The weighted sum of x, y, width and height, each by itself.
inline cv::Rect2d mixRects(const cv::Rect2d& a, double weightA, const cv::Rect2d& b,
                           double weightB) {
  return {a.tl() * weightA + b.tl() * weightB, a.size() * weightA + b.size() * weightB};
}

// Adds a margin on every side.
template <typename T>
cv::Rect_<T> inflate(const cv::Rect_<T>& rect, T marginX, T marginY) {
  return {rect.x - marginX, rect.y - marginY, rect.width + 2 * marginX, rect.height + 2 * marginY};
}

template <typename T>
bool hasArea(const cv::Rect_<T>& rect) {
  return rect.width > 0 && rect.height > 0;
}

// Whether the rectangle lies wholly in an image of that size. False for NaN.
template <typename T>
bool inSize(const cv::Rect_<T>& rect, cv::Size size) {
  return rect.x >= 0 && rect.y >= 0 && static_cast<double>(rect.x) + rect.width <= size.width &&
         static_cast<double>(rect.y) + rect.height <= size.height;
}

// The part inside an image of that size; inSize holds for it. A rectangle that lies outside keeps a
// corner on the image's border and has no area.
template <typename T>
cv::Rect_<T> clipRect(const cv::Rect_<T>& rect, cv::Size size) {
  const auto limit = [](double value, double low, double high) {
    return static_cast<T>(value > low ? std::min(value, high) : low);
  };
  const T left = limit(rect.x, 0, size.width);
  const T top = limit(rect.y, 0, size.height);
  const T right = limit(static_cast<double>(rect.x) + rect.width, left, size.width);
  const T bottom = limit(static_cast<double>(rect.y) + rect.height, top, size.height);
  return {left, top, right - left, bottom - top};
}

// The area that two rectangles share; 0 unless they overlap strictly.
inline double intersectionArea(const cv::Rect2d& a, const cv::Rect2d& b) {
  const double width = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
  const double height = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
  return width > 0 && height > 0 ? width * height : 0;
}

inline double intersectionOverUnion(const cv::Rect2d& a, const cv::Rect2d& b) {
  const double shared = intersectionArea(a, b);
  return shared > 0 ? shared / (a.area() + b.area() - shared) : 0;
}

// The share of the rectangle's area that lies in an image of that size.
inline double visibleFraction(const cv::Rect2d& rect, cv::Size size) {
  return clipRect(rect, size).area() / atLeastEpsilon(rect.area());
}

inline cv::Point roundPoint(cv::Point2d point) {
  return {roundToInt(point.x), roundToInt(point.y)};
}

inline cv::Size roundSize(cv::Size2d size) {
  return {roundToInt(size.width), roundToInt(size.height)};
}

// Rounds x, y, width and height each by itself.
inline cv::Rect roundFields(const cv::Rect2d& rect) {
  return {roundPoint(rect.tl()), roundSize(rect.size())};
}

// Rounds the four edges; the size is what lies between them.
inline cv::Rect roundEdges(const cv::Rect2d& rect) {
  const cv::Point first = roundPoint(rect.tl());
  const cv::Point last = roundPoint(rect.br());
  return {first.x, first.y, truncToInt(static_cast<double>(last.x) - first.x),
          truncToInt(static_cast<double>(last.y) - first.y)};
}

}  // namespace tcv
