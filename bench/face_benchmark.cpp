// What one detection costs with each network, in rulers (see ruler.h).
#include <algorithm>

#include "face_engine.h"
#include "ruler.h"
#include "support/scene.h"

namespace tolvane::bench {
namespace {

// Opens an engine for the network that the benchmark's argument selects and lets measure time
// repeated detections on one drawn frame, with setup and release outside the timed step.
constexpr int kMaxFaces = 10;

FaceImage toFaceImage(const FrameBuffer& frame) {
  FaceImage image{frame.format, frame.width, frame.height, {}, {}};
  // Copies the plane pointers, not the pixels, so the frame must outlive the image.
  std::copy_n(frame.plane, 4, image.planes);
  std::copy_n(frame.pitch, 4, image.pitches);
  return image;
}

// The frame is square, so that the network runs once.
void detection(benchmark::State& state) {
  const test::CameraFrame frame(test::Scene({1080, 1080}).draw());
  const FaceImage image = toFaceImage(frame.record());
  FaceEngine* engine = nullptr;
  const auto network = static_cast<uint32_t>(state.range(0));
  if (KVD_InitialFaceEngine(nullptr, &engine, 0, network, kMaxFaces) != KVD_OK) {
    return state.SkipWithError("no engine");
  }
  measure(state, [&] {
    FaceResult* faces = nullptr;
    return KVD_StillImageFaceDetection(nullptr, engine, KVD_MODE_ALL_ORIENTATIONS, &image, &faces,
                                       nullptr, nullptr) == KVD_OK;
  });
  // Also reached after a failed detection, since measure then returns early instead of throwing.
  KVD_UninitialFaceEngine(nullptr, engine);
}

// The range steps by one, so it relies on the selectors being consecutive.
BENCHMARK(detection)
    ->ArgName("network")
    ->DenseRange(KVD_MODEL_GRAY_128, KVD_MODEL_COLOUR_256)
    ->Iterations(256)
    ->Apply(common);

}  // namespace
}  // namespace tolvane::bench
