// The door through which a caller's frame enters: what passes here is safe to hand to the resizers.
#pragma once

#include <algorithm>

#include "tcv/base/error.h"
#include "tcv/fourcc/fourcc.h"

namespace tcv {

// Why a picture cannot be read, or kNoError. An empty picture needs only a known format.
ErrorCode findFrameFault(const FourccBuffer& frame);

// Makes `buf` describe a frame record with the fields format, width, height, plane[4] and pitch[4].
// A negative width or height counts as 0. On failure the fault is recorded and `buf` is left empty.
template <typename Frame>
bool cvt(const Frame& frame, FourccBuffer& buf) {
  buf = FourccBuffer();
  buf.format = static_cast<FourccFormat>(frame.format);
  buf.width = std::max<int>(frame.width, 0);
  buf.height = std::max<int>(frame.height, 0);
  for (int i = 0; i < kMaxPlanes; ++i) {
    buf.pitch[i] = frame.pitch[i];
    buf.plane[i] = const_cast<uint8_t*>(static_cast<const uint8_t*>(frame.plane[i]));
  }

  const ErrorCode fault = findFrameFault(buf);
  if (fault == kNoError) return true;
  buf = FourccBuffer();
  TCV_ERROR(fault, "");
  return false;
}

}  // namespace tcv
