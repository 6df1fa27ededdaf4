// The demo's trackers, and what the demo makes of its targets after the first frame: each was
// found, or learnt and left without a box, or not learnt at all. Only the last are given up.
#pragma once

#include <memory>
#include <vector>

#include "tolvane_object_tracking.h"

namespace tolvane::demo {

struct ReleaseTracker {
  void operator()(QUIL_Handle tracker) const { QUIL_Uninitial(nullptr, tracker); }
};
using Tracker = std::unique_ptr<QUIL_Tracker, ReleaseTracker>;

// The least side of a marked rectangle, in pixels: the smallest that the library takes.
inline constexpr int kLeastSide = 12;

// A tracker for frames of this size, with the demo's settings; null if the library refuses the
// size. It may work without face checks.
Tracker openTracker(int width, int height, int targetCount);

enum class FirstFrame {
  kFound,
  kLearntButLost,  // looked for in every later frame, as is any lost target
  kNotLearnt,      // stopped: it would fail, and be logged, on every later frame
};

// The library gives a lost target all zeros, and a found one a width and a height.
inline bool isLost(const TrackingRect& box) {
  return box.right <= box.left || box.bottom <= box.top;
}

// Call after the first QUIL_Tracking of a tracker from openTracker, with its frame, the marks that
// it was given and the boxes that it wrote; stops the targets that it could not learn.
//
// A target without a box may have been learnt and then dropped, for instance as the weaker of two
// that overlap. The only call that would tell on the tracker itself, QUIL_Update2 with an empty
// rectangle, counts one more lost frame against a target that was learnt, which changes how it is
// looked for. So each such mark is learnt again, alone, in a tracker of its own on the same frame:
// what a target learns from depends only on the frame, the mark and the settings. For a mark that
// cannot be learnt, the library logs its reason a second time.
std::vector<FirstFrame> settleFirstFrame(QUIL_Handle tracker, const FrameBuffer& frame,
                                         const std::vector<TrackingRect>& marks,
                                         const std::vector<TrackingRect>& boxes);

}  // namespace tolvane::demo
