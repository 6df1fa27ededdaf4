// MotEngine: the tracking pass, which takes all targets through one frame.
#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

#include "mot_engine.h"
#include "tcv/base/error.h"
#include "tcv/core/geometry.h"
#include "tcv/fourcc/cvt.h"

namespace tolvane {
namespace {

TrackingRect toTrackingRect(const cv::Rect& rect) {
  return {rect.x, rect.y, rect.x + rect.width, rect.y + rect.height};
}

// Sorts by a key, highest first. An insertion sort: stable, and without the buffer that
// std::stable_sort would take from the C++ heap.
template <typename Iterator, typename Key>
void sortDescending(Iterator first, Iterator last, Key key) {
  for (Iterator next = first; next != last; ++next) {
    for (Iterator at = next; at != first && key(at[-1]) < key(*at); --at) {
      std::iter_swap(at - 1, at);
    }
  }
}

// Whether two results are on one object: they overlap, and would also if `b` had the size of `a`.
bool coincide(const cv::Rect& a, const cv::Rect& b) {
  return tcv::intersectionOverUnion(a, b) > 0.25 &&
         tcv::intersectionOverUnion(a, tcv::rectAround(tcv::centreOf(b), a.size())) > 0.25;
}

// A target that was re-taught on a face, and is lost or has only just been found again.
bool isUnsettledFace(const BaseEngine& engine) {
  return engine.faceRetrained == 1 && engine.trackState >= -1 && engine.framesTracked >= 2;
}

}  // namespace

void MotEngine::track(const FrameBuffer* frame, TrackingResult* result) {
  if (!frame) {
    TCV_ERROR(tcv::kNullPointer, "Null frame buffer pointer");
    return;
  }
  if (!result) {
    TCV_ERROR(tcv::kNullPointer, "Null result struct pointer");
    return;
  }
  Pass pass;
  if (!tcv::cvt(*frame, pass.frame)) return;

  if (acceptsFrame(pass.frame)) {
    scheduleFaceCheck();
    trackTargets(pass, result);
    resolveConflicts(pass);
    verifyFaces(pass);
  }
  for (int index = 0; index < count; ++index) {
    if (pass.ok[index]) finishResult(pass, index);
    result[index] = toTrackingRect(pass.boxes[index]);
  }
  if (std::count(pass.ok.begin(), pass.ok.end(), true) > 0) tcv::setErrorCode(tcv::kNoError);
}

// All engines have one preview size, so the first with a target can refuse a frame for all of them,
// before anything has changed.
bool MotEngine::acceptsFrame(const tcv::FourccBuffer& frame) const {
  for (int index = 0; index < count; ++index) {
    if (active[index] && engines[index]->hasTarget()) return engines[index]->checkInputFrame(frame);
  }
  return true;
}

// Faces are looked for on every third frame while the newest target is young.
void MotEngine::scheduleFaceCheck() {
  int age = INT_MAX;
  for (int index = 0; index < count; ++index) {
    if (active[index]) age = std::min(age, engines[index]->framesTracked);
  }
  checkFrame = age >= 11 && age <= 59 && age % 3 == 1;
  for (int index = 0; index < count; ++index) {
    if (active[index]) engines[index]->checkFrame = checkFrame;
  }
}

// Held and new targets go first, in index order. Lost ones follow in a random order, so that none
// always has the first pick, and are kept away from the places of the held ones.
void MotEngine::trackTargets(Pass& pass, const TrackingResult* previous) {
  struct LostTarget {
    int index;
    unsigned key;
  };
  PerTarget<LostTarget> lost{};
  PerTarget<cv::Rect2d> heldRects;
  int lostCount = 0;
  int heldCount = 0;

  for (int index = 0; index < count; ++index) {
    if (!active[index]) continue;
    if (engines[index]->trackState >= 1) {
      lost[lostCount++] = {index, rng.next() % 100};
      continue;
    }
    pass.ok[index] = engines[index]->timedTrack(pass.frame, &pass.boxes[index]);
    heldRects[heldCount++] =
        pass.ok[index] ? cv::Rect2d(pass.boxes[index]) : toRect(previous[index]);
  }

  sortDescending(lost.begin(), lost.begin() + lostCount, [](auto& target) { return target.key; });
  for (int turn = 0; turn < lostCount; ++turn) {
    const int index = lost[turn].index;
    engines[index]->avoidRects.assign(heldRects.begin(), heldRects.begin() + heldCount);
    pass.ok[index] = engines[index]->timedTrack(pass.frame, &pass.boxes[index]);
  }
}

// Of the targets that ended up on one object, the one with the best claim keeps it.
void MotEngine::resolveConflicts(Pass& pass) {
  PerTarget<Claim> claims;
  for (int index = 0; index < count; ++index) claims[index] = claimOf(pass, index);
  sortDescending(claims.begin(), claims.begin() + count, [](auto& claim) { return claim.score; });

  // Between two faces with nearly equal scores, the colours decide.
  for (int place = 0; place + 1 < count; ++place) {
    Claim& a = claims[place];
    Claim& b = claims[place + 1];
    if (a.regionScore > 0 && a.regionScore < b.regionScore &&
        coincide(pass.boxes[a.index], pass.boxes[b.index]) &&
        std::abs(a.score - b.score) < 0.1 * a.score) {
      std::swap(a, b);
    }
  }

  for (int place = 0; place < count; ++place) {
    const Claim& claim = claims[place];
    if (!pass.ok[claim.index]) continue;
    const bool taken = std::any_of(claims.begin(), claims.begin() + place, [&](auto& better) {
      return pass.ok[better.index] && coincide(pass.boxes[claim.index], pass.boxes[better.index]);
    });
    if (taken || !(claim.score >= 0)) drop(pass, claim.index);
  }
}

MotEngine::Claim MotEngine::claimOf(const Pass& pass, int index) {
  if (!pass.ok[index]) return {index};
  BaseEngine& engine = *engines[index];

  ResultScore match;
  engine.scoreResult(pass.boxes[index], match);
  double score = match.score;
  double regionScore = 0;
  if (engine.faceRetrained == 1) {
    regionScore = engine.scoreRegion(pass.frame, pass.boxes[index], false);
    score *= std::max(regionScore, 0.5) + 0.25;
  }

  if (engine.heldFrames() >= 2) {
    return {index, static_cast<float>(score + 1.0), static_cast<float>(regionScore)};
  }
  if (isUnsettledFace(engine) && belongsToAnotherFace(pass, index)) score = -1.0;
  return {index, static_cast<float>(score)};
}

// Faces look alike, so one that is found again is told from the others by what is below it.
bool MotEngine::belongsToAnotherFace(const Pass& pass, int index) {
  const cv::Rect2d box = pass.boxes[index];
  const double ownScore = engines[index]->scoreRegion(pass.frame, box, true);
  for (int other = 0; other < count; ++other) {
    if (other != index && active[other] && isUnsettledFace(*engines[other]) &&
        ownScore < engines[other]->scoreRegion(pass.frame, box, true)) {
      return true;
    }
  }
  return false;
}

// One target a frame is checked: a face target that has just been found again or, on the frames of
// the schedule, the next in turn.
void MotEngine::verifyFaces(Pass& pass) {
  const auto isFaceLinked = [&](int index) { return pass.ok[index] && slots[index].faceRef >= 0; };
  int foundAgain = -1;
  for (int index = 0; index < count; ++index) {
    slots[index].rect = pass.boxes[index];
    if (isFaceLinked(index) && engines[index]->heldFrames() == 1) foundAgain = index;
  }
  if (foundAgain < 0 && !checkFrame) return;

  const tcv::Vector<uint8_t> matched = faceDetector.matchFaces(pass.frame, slots, foundAgain);
  for (int index = 0; index < count; ++index) {
    if (!isFaceLinked(index) || engines[index]->framesTracked < 2) continue;
    const bool settled = engines[index]->heldFrames() >= 2;
    if (matched[index] && settled) reteachOnFace(pass, index);
    // Each unsettled one was found again on this frame, and only the last of them was looked at.
    if (!matched[index] && !settled && index == foundAgain) drop(pass, index);
  }
}

// Moves the result a quarter of the way to the face, and the engine with it. A blend without area
// would lose the target, and one that the engine refuses would be reported where the engine is not:
// either leaves the result and the engine as they were.
void MotEngine::reteachOnFace(Pass& pass, int index) {
  const auto pull = [](cv::Point2d corner, cv::Point2d faceCorner) {
    return tcv::roundPoint(0.75 * corner) + tcv::roundPoint(0.25 * faceCorner);
  };
  cv::Rect& box = pass.boxes[index];
  const cv::Rect2d& face = slots[index].rect;
  const cv::Rect blend(pull(box.tl(), face.tl()), pull(box.br(), face.br()));
  BaseEngine& engine = *engines[index];
  if (!tcv::hasArea(blend) || !engine.checkInputBB(blend, true)) return;
  box = blend;
  engine.update(pass.frame, box, 1e-6);
  engine.faceRetrained = 1;
}

void MotEngine::drop(Pass& pass, int index) {
  pass.ok[index] = false;
  pass.boxes[index] = {};
  updateEmpty(index);
  tcv::setErrorCode(tcv::kOperationFailed);  // as for any target that is not found
}

void MotEngine::finishResult(Pass& pass, int index) {
  cv::Rect& box = pass.boxes[index];
  if (refineAfterTrack) engines[index]->refineResult(pass.frame, box);
  if (std::abs(roiSizeRate - 1) > DBL_EPSILON) {
    // Down to a pixel, and no further: an empty rectangle would tell the caller that it is lost.
    const cv::Size size = tcv::roundSize(cv::Size2d(box.size()) * roiSizeRate);
    box = tcv::rectAround(tcv::centreOf(box),
                          cv::Size(std::max(size.width, 1), std::max(size.height, 1)));
  }
}

}  // namespace tolvane
