// Snapshots of the combined engine's models, to return to when the live ones have drifted or the
// target is lost.
#pragma once

#include <memory>

#include "CompactHistogram.h"
#include "tcv/base/alloc.h"
#include "tracker/corr_filter_model.h"
#include "tracker/scale_estimate.h"

namespace tolvane {

struct TrackExpert : tcv::FastAllocated {
  bool keptAtTrain = false;  // the first frame's snapshot, which never makes room for another
  CorrFilterModel filterModel;
  ScaleFilterModel scaleModel;
  CompactHistogram histModel;
  CompactHistogram segFg;
  CompactHistogram segBg;
};

// Copies what `src` has learnt. Matrices of the right size are overwritten in place.
void cloneTo(const TrackExpert& src, TrackExpert& dst);

struct TrackExpertPool {
  // Appends an expert, which stays at its address until the pool is emptied. A full pool reuses its
  // oldest one that was not kept at training.
  TrackExpert* add(bool keptAtTrain, bool copyLive);

  tcv::Vector<std::unique_ptr<TrackExpert>> experts;  // the oldest first
  TrackExpert live;
  int limit = 5;
};

}  // namespace tolvane
