// The door through which a caller's frame enters: the resizers can read whatever passes here.
#pragma once

#include "tcv/base/error.h"
#include "tcv/fourcc/fourcc.h"

namespace tcv {

// Why a picture cannot be read, or kNoError. Rows must ascend in memory. A picture without a
// positive size needs only a known format: it is for the receiver to refuse that size.
ErrorCode findFrameFault(const FourccBuffer& frame);

// Makes `buf` describe a frame record with the fields format, width, height, plane[4] and pitch[4].
// On failure the fault is recorded and `buf` is left empty.
template <typename Frame>
bool cvt(const Frame& frame, FourccBuffer& buf) {
  buf = FourccBuffer();
  buf.format = static_cast<FourccFormat>(frame.format);
  buf.width = frame.width;
  buf.height = frame.height;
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
