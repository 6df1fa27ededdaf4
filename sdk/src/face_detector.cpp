/*
 * Looks for faces near a tracked target by scaling the frame around it to a 128 x 128 image,
 * running the face engine on that and mapping the results back to frame pixels. matchFaces picks
 * one slot, searches around it and overwrites the slot only when fittingFace accepts a face. init
 * has to come before a search, because it creates the engine that detectEngine uses. The sample
 * image and the rotation counter stay in the detector between calls.
 */
#include "face_detector.h"

#include <algorithm>

#include "face_engine.h"
#include "tcv/base/error.h"
#include "tcv/core/geometry.h"
#include "tcv/fourcc/fourcc_resize.h"

namespace tolvane {
namespace {

constexpr int kSampleSide = 128;
constexpr double kMinRegionArea = 100;  // exclusive
constexpr double kMinOverlap = 0.4;
constexpr int kCounterPeriod = 100;

// How near the face's centre is to the target's, whatever their sizes: 1 when they coincide.
double centreScore(const cv::Rect2d& face, const cv::Rect2d& target) {
  // Gives the target's place to a rectangle of the face's size, so only the offset counts: a 40 x
  // 40 face 10 pixels to the side scores 1200 / 2000 = 0.6.
  return tcv::intersectionOverUnion(face, tcv::centredIn(target, face.size()));
}

cv::Rect2d searchRegion(const cv::Rect2d& target, cv::Size frameSize) {
  // A 100 x 60 target gets a margin of 30, so its region is 160 x 120 before clipping.
  const double margin = std::min(target.width, target.height) / 2;
  return tcv::clipRect(tcv::inflate(target, margin, margin), frameSize);
}

FaceImage describe(const tcv::FourccBuffer& buffer) {
  FaceImage image = {buffer.format, buffer.width, buffer.height, {}, {}};
  std::copy_n(buffer.plane, tcv::kMaxPlanes, image.planes);
  std::copy_n(buffer.pitch, tcv::kMaxPlanes, image.pitches);
  return image;
}

cv::Rect2d sampleToFrame(const FaceRect& rect, const cv::Rect2d& region) {
  // The region is stretched to a square, so the axes need their own scales: 2 and 1.5 for a region
  // of 256 x 192.
  const double scaleX = region.width / kSampleSide;
  const double scaleY = region.height / kSampleSide;
  return {region.x + scaleX * rect.left, region.y + scaleY * rect.top,
          scaleX * (static_cast<double>(rect.right) - rect.left),
          scaleY * (static_cast<double>(rect.bottom) - rect.top)};
}

}  // namespace

const TargetSlot* fittingFace(const tcv::Vector<TargetSlot>& faces, const cv::Rect2d& target) {
  const TargetSlot* best = nullptr;
  double bestScore = 0;
  for (const TargetSlot& face : faces) {
    const double score = centreScore(face.rect, target);
    if (score > bestScore) {
      best = &face;
      bestScore = score;
    }
  }
  // The score ignores size, so the real overlap is tested too: a 50 x 50 face centred in a 100 x
  // 100 target scores 1 but overlaps by just 0.25, and is refused.
  const bool fits = best && bestScore >= kMinOverlap &&
                    tcv::intersectionOverUnion(target, best->rect) >= kMinOverlap;
  return fits ? best : nullptr;
}

FaceDetector::~FaceDetector() { KVD_UninitialFaceEngine(memoryHandle, engine); }

void FaceDetector::init(void* memory, int maxFaces) {
  memoryHandle = memory;
  const int result = KVD_InitialFaceEngine(memoryHandle, &engine, 0, KVD_MODEL_GRAY_128, maxFaces);
  if (result != KVD_OK) TCV_ERROR(tcv::kOperationFailed, "KVD_InitialFaceEngine failed %d", result);
}

tcv::Vector<uint8_t> FaceDetector::matchFaces(const tcv::FourccBuffer& frame,
                                              tcv::Vector<TargetSlot>& slots, int index) {
  const int checked = nextIndex(index, static_cast<int>(slots.size()));
  TargetSlot& slot = slots[checked];

  tcv::Vector<TargetSlot> faces;
  detectEngine(frame, {slot.rect, checked}, faces);

  tcv::Vector<uint8_t> matched(slots.size(), 0);
  if (const TargetSlot* face = fittingFace(faces, slot.rect)) {
    slot = *face;
    matched[checked] = 1;
  }
  return matched;
}

int FaceDetector::nextIndex(int fdIndex, int maxIndex) {
  TCV_ASSERT(fdIndex < maxIndex);
  // An explicit index leaves the counter as it is, so it does not disturb the rotation.
  if (fdIndex >= 0) return fdIndex;
  const int index = counter % maxIndex;
  counter = (counter + 1) % kCounterPeriod;
  return index;
}

void FaceDetector::detectEngine(const tcv::FourccBuffer& frame, const TargetSlot& query,
                                tcv::Vector<TargetSlot>& faces) {
  // Cleared before any return, so a region that is too small or a failed search leaves no old
  // faces behind.
  faces.clear();
  const cv::Rect2d region = searchRegion(query.rect, frame.size());
  if (region.area() <= kMinRegionArea) return;

  tcv::resizeToBGRNN(frame, region, sample_, {kSampleSide, kSampleSide});
  const FaceImage image = describe(tcv::FourccBuffer(sample_));
  FaceResult* found = nullptr;
  const int result = KVD_StillImageFaceDetection(memoryHandle, engine, KVD_MODE_UPRIGHT, &image,
                                                 &found, nullptr, nullptr);
  if (result != KVD_OK) {
    TCV_ERROR(tcv::kOperationFailed, "KVD_StillImageFaceDetection failed %d", result);
    return;
  }
  for (int i = 0; i < found->count; ++i) {
    faces.push_back({sampleToFrame(found->rects[i], region), query.faceRef});
  }
}

}  // namespace tolvane
