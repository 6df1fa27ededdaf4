/*
 * Copies tracker models between snapshots and hands out pool slots, either growing the pool or
 * recycling an old expert, optionally filled from `live`.
 */
#include "tracker/trackexpert.h"

#include <algorithm>

#include "tcv/base/error.h"

namespace tolvane {

void cloneTo(const TrackExpert& src, TrackExpert& dst) {
  dst.filterModel.mode = src.filterModel.mode;
  src.filterModel.num.copyTo(dst.filterModel.num);
  src.filterModel.den.copyTo(dst.filterModel.den);
  src.filterModel.mx.copyTo(dst.filterModel.mx);
  src.filterModel.mxf.copyTo(dst.filterModel.mxf);
  src.filterModel.mcf.copyTo(dst.filterModel.mcf);
  src.scaleModel.num.copyTo(dst.scaleModel.num);
  src.scaleModel.den.copyTo(dst.scaleModel.den);
  src.histModel.copyTo(dst.histModel);
  src.segFg.copyTo(dst.segFg);
  src.segBg.copyTo(dst.segBg);
}

// Rotation moves only the owning pointers, so experts keep their addresses. With limit 5, [K a b c
// d], K kept at training, becomes [K b c d a] and `a` is reused. Without `copyLive` it still holds
// its old models.
TrackExpert* TrackExpertPool::add(bool keptAtTrain, bool copyLive) {
  if (static_cast<int>(experts.size()) < limit) {
    experts.push_back(std::make_unique<TrackExpert>());
  } else {
    const auto oldest = std::find_if(experts.begin(), experts.end(),
                                     [](const auto& expert) { return !expert->keptAtTrain; });
    const TrackExpert* te = oldest != experts.end() ? oldest->get() : nullptr;
    TCV_ASSERT(te != nullptr);
    std::rotate(oldest, oldest + 1, experts.end());
  }
  TrackExpert* expert = experts.back().get();
  if (copyLive) cloneTo(live, *expert);
  expert->keptAtTrain = keptAtTrain;
  return expert;
}

}  // namespace tolvane
