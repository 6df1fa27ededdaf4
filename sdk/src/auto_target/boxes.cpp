/*
 * Box geometry shared by the stages of target selection, together with the half-by-half means that
 * show whether a box is centred on its object. The functions keep no state.
 */
#include "auto_target/boxes.h"

#include <algorithm>
#include <cmath>

#include "otutils.h"
#include "tcv/core/geometry.h"

namespace tolvane {

cv::Rect2d rectAroundPoint(const cv::Rect& r, cv::Point2d point) {
  constexpr double kMaxAspect = 1.5;
  // The width is cut first and the height then follows the cut width: 100 x 20 becomes 30 x 20,
  // and 10 x 100 becomes 10 x 15.
  const int width = std::min(tcv::roundToInt(kMaxAspect * r.height), r.width);
  const int height = std::min(tcv::roundToInt(kMaxAspect * width), r.height);
  const cv::Size size(width, height);

  cv::Point2d centre = tcv::centreOf(cv::Rect2d(r));
  const cv::Size2d inner = tcv::roundSize(cv::Size2d(size) * 0.8);
  if (!tcv::rectAround(centre, inner).contains(point)) {
    const cv::Point2d offset = point - centre;
    // With a size of 30 x 20 the inner part is 24 x 16. A point 14 to the right of the centre lies
    // outside it but near, so the centre moves by 7; at 30 the centre jumps onto the point.
    const bool near = std::abs(offset.x) < inner.width && std::abs(offset.y) < inner.height;
    centre = near ? (centre + point) * 0.5 : point;
  }
  return tcv::rectAroundWhole(centre, size);
}

cv::Rect toPatchEdges(const SearchRegionScaler& scaler, const cv::Rect2d& rect) {
  return {tcv::roundPoint(scaler.toSample(rect.tl())), tcv::roundPoint(scaler.toSample(rect.br()))};
}

cv::Rect averageBox(const cv::Rect2d& a, const cv::Rect2d& b) {
  return {tcv::roundPoint((a.tl() + b.tl()) / 2), tcv::roundPoint((a.br() + b.br()) / 2)};
}

cv::Rect growToAtLeast(const cv::Rect& box, cv::Size least, cv::Size imageSize) {
  const cv::Size size(std::max(box.width, least.width), std::max(box.height, least.height));
  return tcv::clipRect(tcv::rectAround(tcv::centreOf(box), size), imageSize);
}

cv::Mat boxMask(cv::Size imageSize, const cv::Rect& box, uchar inside, uchar outside) {
  cv::Mat mask(imageSize, CV_8U, cv::Scalar(outside));
  mask(tcv::clipRect(box, imageSize)) = cv::Scalar(inside);
  return mask;
}

HalfMeans::HalfMeans(const cv::Mat& integral, const cv::Rect& box) {
  const cv::Rect half(box.x, box.y, box.width / 2, box.height);
  const int left = integralSum(integral, half);
  const int right = integralSum(integral, half + cv::Point(half.width, 0));
  // A box of width 1 has halves without area, and the floor of 1 keeps the divisions below
  // defined.
  const double area = std::max(half.area(), 1);
  stronger = std::max(left, right) / area;
  average = (left + right) / area / 2;
  difference = std::abs(left - right) / area;
}

}  // namespace tolvane
