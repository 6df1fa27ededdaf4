/*
 * Cuts the padded, resampled patch that a correlation filter works on, and converts between
 * template and frame coordinates. extractPatch sets the rectangles and scales; the other functions
 * only read them, so their answers hold for the last successful cut.
 */
#include "tracker/target_patch.h"

#include "otutils.h"
#include "region_mapping.h"
#include "tcv/core/geometry.h"
#include "tcv/imgproc/color.h"
#include "tracker/cc_response.h"

namespace tolvane {
namespace {

RegionMapping templateMapping(const TargetPatch& p) {
  RegionMapping mapping;
  mapping.setMapping(p.padded, p.scaleX, p.scaleY);
  return mapping;
}

}  // namespace

bool extractPatch(TargetPatch& p, const tcv::FourccBuffer& frame, const cv::Rect2d& r,
                  double padding, int W, int H, bool keepColour, bool randomFill) {
  const cv::Rect2d padded = tcv::padRect(r, padding);
  const int flags = kCropBilinear | (randomFill ? kCropRandomFill : 0);
  if (!cropFromFrame(p.colourPatch, frame, padded, {W, H}, flags, &p.rng)) return false;

  // With colour kept, patch is a second header on the pixels of colourPatch, so writing through
  // one changes the other.
  if (keepColour) {
    p.patch = p.colourPatch;
  } else {
    tcv::cvtColor(p.colourPatch, p.patch, tcv::kBgrToGray);
  }
  // A target 40 wide with padding 1 gives a region 80 wide; for W = 32 scaleX is 0.4, and
  // locatePeak turns an offset of 4 into 10 frame pixels.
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
  return psrAtRect(resp, integral, templateMapping(p).toInner(r), peak);
}

double windowMaxAtRect(const TargetPatch& p, const cv::Mat& resp, const cv::Rect2d& r) {
  return windowMaxAround(resp, tcv::roundPoint(templateMapping(p).toInner(tcv::centreOf(r))));
}

}  // namespace tolvane
