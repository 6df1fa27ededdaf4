/*
 * Turns a marked point or rectangle into a target: a `rect` without width or height goes to the
 * point search, any other is refined on request, and both paths end in the same clip to the frame
 * and area check.
 */
#include "auto_target/auto_target.h"

#include "auto_target/bad_object.h"
#include "auto_target/point_search.h"
#include "auto_target/refine_target.h"
#include "tcv/base/error.h"
#include "tcv/core/geometry.h"

namespace tolvane {

bool autoTargetMain(const tcv::FourccBuffer& frame, cv::Rect2d& rect, int minSize,
                    bool rejectPoorTarget, bool refineNewTarget) {
  bool found = true;
  if (rect.width == 0 || rect.height == 0) {
    AutoTargetParams params{minSize};
    found = searchTargetAtPoint(params, frame, rect, !rejectPoorTarget);
    // The object test samples the frame again, so it runs only for a find that the search was not
    // confident of.
    if (found && !params.confident && rejectPoorTarget && isBadObject(frame, rect)) {
      TCV_ERROR(tcv::kOperationFailed, "Reject bad object");
      return false;
    }
  } else if (refineNewTarget) {
    refineTarget(frame, rect, true);  // failing that, the caller's rectangle stands
  }

  rect = tcv::clipRect(rect, frame.size());
  if (!found || !tcv::hasArea(rect)) {
    TCV_ERROR(tcv::kOperationFailed, "No appropriate target is found");
    return false;
  }
  return true;
}

}  // namespace tolvane
