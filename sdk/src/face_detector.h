// The tracker's door to the face engine: it looks for a face around one target and moves the
// target onto a face that fits it.
#pragma once

#include <cstdint>

#include <opencv2/core/mat.hpp>

#include "tcv/base/alloc.h"
#include "tcv/fourcc/fourcc.h"

struct FaceEngine;

namespace tolvane {

// A target, or a face that was found around one.
struct TargetSlot {
  cv::Rect2d rect;   // frame pixels
  int faceRef = -1;  // the index of the target that the face belongs to; -1 without a face
};

class FaceDetector {
 public:
  FaceDetector() = default;
  FaceDetector(const FaceDetector&) = delete;
  FaceDetector& operator=(const FaceDetector&) = delete;
  ~FaceDetector();

  // Creates the engine, once. A failure is recorded as an error, and so is every later search.
  void init(void* memory, int maxFaces);

  // Checks the slot that nextIndex picks. Returns a flag for each slot: 1 for the one whose
  // rectangle was moved onto a face, and whose faceRef is now its own index.
  tcv::Vector<uint8_t> matchFaces(const tcv::FourccBuffer& frame, tcv::Vector<TargetSlot>& slots,
                                  int index);

  // `fdIndex` itself or, when it is negative, each of the `maxIndex` slots in turn.
  int nextIndex(int fdIndex, int maxIndex);

  // The upright faces around `query`, with its faceRef. They are not clipped to the frame.
  void detectEngine(const tcv::FourccBuffer& frame, const TargetSlot& query,
                    tcv::Vector<TargetSlot>& faces);

 private:
  void* memoryHandle = nullptr;
  FaceEngine* engine = nullptr;
  int counter = 0;
  cv::Mat sample_;
};

// The face that `target` should move onto, or null when the best-centred one does not fit it.
const TargetSlot* fittingFace(const tcv::Vector<TargetSlot>& faces, const cv::Rect2d& target);

}  // namespace tolvane
