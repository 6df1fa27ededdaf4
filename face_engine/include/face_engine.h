/* The face engine: finds faces in still images with one of three built-in networks.
 *
 * Memory comes from the platform's KorMemAlloc, with the memory handle that each call passes. That
 * handle may be null, and must be the same in all calls on one engine. Only the padded planes that
 * a layer holds while it runs come from malloc. An engine serves one thread at a time; different
 * engines are independent. */
#ifndef TOLVANE_FACE_ENGINE_H
#define TOLVANE_FACE_ENGINE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t FaceEngineResult;
enum { KVD_OK = 0, KVD_INVALID_PARAMETER = 2, KVD_OUT_OF_MEMORY = 4 };

/* Pixel formats. */
enum {
  KVD_FORMAT_BGR = 0x201,
  KVD_FORMAT_RGB = 0x204,
  KVD_FORMAT_BGRA = 0x302,
  KVD_FORMAT_RGBA = 0x305,
  KVD_FORMAT_YUYV = 0x501,
  KVD_FORMAT_I420 = 0x601, /* planes Y, U, V */
  KVD_FORMAT_YV12 = 0x605, /* planes Y, V, U */
  KVD_FORMAT_GRAY = 0x701,
  KVD_FORMAT_NV12 = 0x801, /* planes Y, UV */
  KVD_FORMAT_NV21 = 0x802, /* planes Y, VU */
  KVD_FORMAT_GRAY16 = 0xC02
};

/* Networks. Each reports faces down to a share of the search region's larger side. */
enum {
  KVD_MODEL_GRAY_128 = 0,   /* a fifth */
  KVD_MODEL_COLOUR_128 = 1, /* a tenth */
  KVD_MODEL_COLOUR_256 = 2  /* a twentieth */
};

/* Detection modes. Modes 0 to 3 report only faces of orientation mode + 1; modes 4 to 7 report
 * those that have the orientation of the first face found. */
enum { KVD_MODE_UPRIGHT = 0, KVD_MODE_FIRST_ORIENTATION = 4, KVD_MODE_ALL_ORIENTATIONS = 8 };

enum { KVD_MIN_IMAGE_SIDE = 48, KVD_MAX_LIST_LENGTH = 100 };

typedef struct FaceEngine FaceEngine;

/* An image, in the layout of the tracking library's FrameBuffer. It is only read. Its pitches are
 * trusted, and may be negative. */
typedef struct FaceImage {
  uint32_t format;
  int32_t width;
  int32_t height;
  const uint8_t* planes[4];
  int32_t pitches[4]; /* bytes from one row to the next */
} FaceImage;

/* In image pixels; right = left + width. */
typedef struct FaceRect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
} FaceRect;

typedef struct FaceRectList {
  int32_t count; /* a negative count is an empty list */
  const FaceRect* rects;
  const int32_t* labels; /* orientations; they change no result, and may be null */
} FaceRectList;

/* Owned by the engine, and valid until its next detection or its release. */
typedef struct FaceResult {
  int32_t count;
  FaceRect* rects;       /* largest first; they may reach beyond the image */
  int32_t* orientations; /* 1 (upright) to 4 */
  float* scores;
} FaceResult;

typedef struct FaceEngineVersion {
  int32_t major;
  int32_t minor;
  int32_t build;
  int32_t revision;
  const char* version;
  const char* buildDate; /* MM/DD/YYYY */
  const char* notice;
  const void* reserved;
} FaceEngineVersion;

/* Creates an engine that runs network `selector` and reports at most `maxFaces` faces. A failure
 * leaves nothing allocated. `reserved` is not read. */
FaceEngineResult KVD_InitialFaceEngine(void* memoryHandle, FaceEngine** out, int32_t reserved,
                                       uint32_t selector, int32_t maxFaces);

/* Releases an engine and its FaceResult. Ignores null. */
void KVD_UninitialFaceEngine(void* memoryHandle, FaceEngine* handle);

/* Finds the faces in `regions` (null or empty: the whole image) that are not among `knownFaces`
 * (may be null). An invalid argument changes nothing. After KVD_OUT_OF_MEMORY the result is empty
 * and the engine remains usable. */
FaceEngineResult KVD_StillImageFaceDetection(void* memoryHandle, FaceEngine* handle, uint32_t mode,
                                             const FaceImage* image, FaceResult** out,
                                             const FaceRectList* regions,
                                             const FaceRectList* knownFaces);

/* Chooses the network that later detections run. */
FaceEngineResult KVD_SetModel(FaceEngine* handle, uint32_t selector);

/* Sets the lowest score that network `selector` reports. It starts at 0.3, below which the
 * networks themselves report nothing. */
FaceEngineResult KVD_SetScoreThreshold(FaceEngine* handle, uint32_t selector, float threshold);

const FaceEngineVersion* KVD_GetVersion(void);

/* The orientation to try at position `*state` (0 to 3) of a mode, or -1 when there is none. The
 * caller advances the position; modes 0 to 3 have one orientation and move it to the end. */
int32_t orientationOrder(uint32_t* state, uint32_t mode);

#ifdef __cplusplus
}
#endif

#endif /* TOLVANE_FACE_ENGINE_H */
