#include "first_frame.h"

namespace tolvane::demo {
namespace {

// A lone target's first frame fails only where its mark cannot be learnt: once learnt, the target
// is found there, as no other can take its place.
bool learnsAlone(const FrameBuffer& frame, const TrackingRect& mark) {
  const Tracker probe = openTracker(frame.width, frame.height, 1);
  if (!probe || QUIL_SetTrackingRegion(nullptr, probe.get(), mark) != QUIL_OK) return true;
  TrackingRect box{};
  return QUIL_Tracking(nullptr, probe.get(), &box, &frame) != QUIL_OPERATION_FAILED;
}

}  // namespace

Tracker openTracker(int width, int height, int targetCount) {
  QUIL_Handle handle = nullptr;
  QUIL_Initial2(nullptr, &handle, width, height, targetCount);
  Tracker tracker(handle);
  if (tracker) QUIL_SetProperty(handle, QUIL_PROPERTY_MIN_SIZE, kLeastSide);
  return tracker;
}

std::vector<FirstFrame> settleFirstFrame(QUIL_Handle tracker, const FrameBuffer& frame,
                                         const std::vector<TrackingRect>& marks,
                                         const std::vector<TrackingRect>& boxes) {
  std::vector<FirstFrame> verdicts;
  for (int index = 0; index < static_cast<int>(boxes.size()); ++index) {
    if (!isLost(boxes[index])) {
      verdicts.push_back(FirstFrame::kFound);
    } else if (learnsAlone(frame, marks[index])) {
      verdicts.push_back(FirstFrame::kLearntButLost);
    } else {
      QUIL_StopTrackingID2(nullptr, tracker, index);
      verdicts.push_back(FirstFrame::kNotLearnt);
    }
  }
  return verdicts;
}

}  // namespace tolvane::demo
