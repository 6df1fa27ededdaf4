// The one-pixel border that the 3 x 3 filters put around an image.
#pragma once

#include <algorithm>

#include <opencv2/core/base.hpp>

#include "tcv/imgproc/border.h"

namespace tcv {

// The neighbours along one axis of `length` pixels.
class Neighbourhood {
 public:
  Neighbourhood(int length, int borderType) : length_(length), afterLast_(length - 1) {
    if (borderType == cv::BORDER_CONSTANT || borderType == cv::BORDER_REPLICATE) return;
    beforeFirst_ = borderInterpolate_(-1, length, borderType);
    afterLast_ = borderInterpolate_(length, length, borderType);
  }

  int before(int i) const { return i > 0 ? i - 1 : beforeFirst_; }
  int after(int i) const { return i + 1 < length_ ? i + 1 : afterLast_; }

  // Fills the pixel before `row` and the one after its end.
  template <typename T>
  void extend(T* row, int channels) const {
    std::copy_n(row + beforeFirst_ * channels, channels, row - channels);
    std::copy_n(row + afterLast_ * channels, channels, row + length_ * channels);
  }

 private:
  int length_;
  int beforeFirst_ = 0;
  int afterLast_;
};

}  // namespace tcv
