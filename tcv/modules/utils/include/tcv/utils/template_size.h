// The working size of a target's patch: a width that is a multiple of 8 and a height in proportion.
// The size is empty for a target that would come out less than 4 pixels wide.
#pragma once

#include <opencv2/core/mat.hpp>

namespace tcv {

// For a mean side of about `target`, without enlarging.
void templateSize(cv::Size& out, int w, int h, int target);

// For given scales. A negative `scaleY` means `scale`.
void templateSizeForScale(cv::Size& out, int w, int h, double scale, double scaleY);

// Resizes a part of `img` to its templateSize. Returns false, leaving `dst` alone, if that is
// empty. `scale`, unless null, receives the factor before the width was aligned.
bool resizeToTemplate(const cv::Mat& img, const cv::Rect& roi, int target, cv::Mat& dst,
                      double* scale);

// The same for the part that expandRectToEven makes of `rect`, which `expanded` receives.
bool resizeToTemplate(const cv::Mat& img, const cv::Rect& rect, int margin, int target,
                      cv::Rect& expanded, cv::Mat& dst, double* scale);

}  // namespace tcv
