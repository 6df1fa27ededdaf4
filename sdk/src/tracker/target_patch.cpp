#include "tracker/target_patch.h"

#include "otutils.h"
#include "tcv/core/geometry.h"
#include "tcv/imgproc/color.h"
#include "tracker/cc_response.h"

namespace tolvane {
namespace {

cv::Point2d toTemplate(const TargetPatch& p, cv::Point2d point) {
  return {p.scaleX * (point.x - p.padded.x), p.scaleY * (point.y - p.padded.y)};
}

}  // namespace

bool extractPatch(TargetPatch& p, const tcv::FourccBuffer& frame, const cv::Rect2d& r,
                  double padding, int W, int H, bool keepColour, bool randomFill) {
  const cv::Rect2d padded(r.x - padding / 2 * r.width, r.y - padding / 2 * r.height,
                          r.width * (1 + padding), r.height * (1 + padding));
  const int flags = kCropBilinear | (randomFill ? kCropRandomFill : 0);
  if (!cropFromFrame(p.colourPatch, frame, padded, {W, H}, flags, &p.rng)) return false;

  if (keepColour) {
    p.patch = p.colourPatch;
  } else {
    tcv::cvtColor(p.colourPatch, p.patch, tcv::kBgrToGray);
  }
  p.scaleX = W / tcv::atLeastEpsilon(padded.width);
  p.scaleY = H / tcv::atLeastEpsilon(padded.height);
  p.rect = r;
  p.padded = padded;
  return true;
}

cv::Rect2d locatePeak(const TargetPatch& p, cv::Point2d offset) {
  return p.rect + cv::Point2d(offset.x / p.scaleX, offset.y / p.scaleY);
}

double psrOfRect(const TargetPatch& p, const cv::Mat& resp, const cv::Mat& integral,
                 const cv::Rect2d& r, double* peak) {
  const cv::Size2d size(p.scaleX * r.width, p.scaleY * r.height);
  return psrAtRect(resp, integral, {toTemplate(p, r.tl()), size}, peak);
}

double windowMaxAtRect(const TargetPatch& p, const cv::Mat& resp, const cv::Rect2d& r) {
  return windowMaxAround(resp, tcv::roundPoint(toTemplate(p, tcv::centreOf(r))));
}

}  // namespace tolvane
