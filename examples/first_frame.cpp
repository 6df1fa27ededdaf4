#include "first_frame.h"

namespace tolvane::demo {
namespace {

// A lone target's first frame fails only where its mark cannot be learnt: once learnt, the target
// is found there, as no other can take its place. Where it cannot tell, the mark is taken.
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

std::vector<FirstFrame> trackFirstFrame(QUIL_Handle tracker, const FrameBuffer& frame,
                                        const std::vector<TrackingRect>& marks,
                                        std::vector<TrackingRect>& boxes) {
  std::vector<FirstFrame> verdicts;
  for (int index = 0; index < static_cast<int>(marks.size()); ++index) {
    if (learnsAlone(frame, marks[index])) {
      verdicts.push_back(FirstFrame::kFound);
    } else {
      QUIL_StopTrackingID2(nullptr, tracker, index);
      verdicts.push_back(FirstFrame::kNotLearnt);
    }
  }

  boxes.assign(marks.size(), TrackingRect{});
  QUIL_Tracking(nullptr, tracker, boxes.data(), &frame);
  for (size_t i = 0; i < verdicts.size(); ++i) {
    if (verdicts[i] == FirstFrame::kFound && isLost(boxes[i])) {
      verdicts[i] = FirstFrame::kLearntButLost;
    }
  }
  return verdicts;
}

}  // namespace tolvane::demo
