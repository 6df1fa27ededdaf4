// The demo's trackers, and its first frame: each target is found there, or learnt and left without
// a box, or not learnt at all. Only the last are given up.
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

// Tracks the first frame for a tracker from openTracker whose targets have just been given these
// marks, writes a box for each into `boxes`, and says what became of each target.
//
// A learnt target may get no box, as the weaker of two that overlap. Asking the tracker itself
// would take QUIL_Update2, which either counts a lost frame against a learnt target (an empty
// rectangle) or rests on an order of refusals that the header does not promise (a refused rate).
// So each mark is first learnt alone, in a tracker of its own from openTracker, on the same frame:
// whether it can be learnt depends only on the frame, the mark and the settings. A mark that
// cannot be is stopped before the tracker tries it, so that the library gives its reason once.
std::vector<FirstFrame> trackFirstFrame(QUIL_Handle tracker, const FrameBuffer& frame,
                                        const std::vector<TrackingRect>& marks,
                                        std::vector<TrackingRect>& boxes);

}  // namespace tolvane::demo
