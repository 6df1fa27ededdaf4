/* Linked as C with every object of libface_engine.a: the engine needs no C++ runtime. */
#include "face_engine.h"

/* Both public headers can be used in one file. */
#include "tolvane_object_tracking.h"

int main(void) {
  static const uint8_t pixels[64 * 64];
  const FaceImage image = {KVD_FORMAT_GRAY, 64, 64, {pixels}, {64}};
  FaceEngine* engine = 0;
  FaceResult* result = 0;

  FaceEngineResult status = KVD_InitialFaceEngine(0, &engine, 0, KVD_MODEL_GRAY_128, 4);
  if (status == KVD_OK) {
    status = KVD_StillImageFaceDetection(0, engine, KVD_MODE_UPRIGHT, &image, &result, 0, 0);
  }
  KVD_UninitialFaceEngine(0, engine);
  return status;
}
