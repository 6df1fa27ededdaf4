/* Tolvane Object Tracking: follows up to four objects through a camera's preview frames.
 *
 * Create a tracker (QUIL_Initial2), mark a target (QUIL_SetTrackingRegion2), pass every frame
 * (QUIL_Tracking), release the tracker (QUIL_Uninitial).
 *
 * CALLS MUST NOT OVERLAP, not even on different trackers: drive the library from one thread at a
 * time. It starts no thread, and keeps no pointer that it is given except the memory handle.
 *
 * A call that fails for its arguments logs why and changes nothing. Unless said otherwise, a null
 * or released tracker gives QUIL_INVALID_ARGUMENT. Parameters named `unused` are never read. */
#ifndef TOLVANE_OBJECT_TRACKING_H
#define TOLVANE_OBJECT_TRACKING_H

#include <stdint.h>

#define QUIL_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

typedef struct QUIL_Tracker* QUIL_Handle;

enum { QUIL_MAX_TARGETS = 4 };

typedef int32_t ResultCode;
enum {
  QUIL_OK = 0,
  QUIL_OTHER_FAILURE = 1,
  QUIL_INVALID_ARGUMENT = 2,
  QUIL_UNSUPPORTED = 3,
  QUIL_OUT_OF_MEMORY = 4,
  QUIL_OPERATION_FAILED = 5,
  QUIL_PARSING_ERROR = 0x1000,
  QUIL_NOT_FOUND = 0x1001,
  QUIL_IO_ERROR = 0x1008
};

/* Pixel formats. The packed ones are named for their order of bytes. */
enum {
  QUIL_FORMAT_GRAY = 0x701,
  QUIL_FORMAT_BGR = 0x201,
  QUIL_FORMAT_RGB = 0x204,
  QUIL_FORMAT_BGRA = 0x302,
  QUIL_FORMAT_RGBA = 0x305,
  QUIL_FORMAT_ARGB = 0x304,
  QUIL_FORMAT_YUYV = 0x501,
  QUIL_FORMAT_YVYU = 0x502,
  QUIL_FORMAT_UYVY = 0x503,
  QUIL_FORMAT_VYUY = 0x504,
  QUIL_FORMAT_I422H = 0x603,   /* Y; U and V planes of half the width */
  QUIL_FORMAT_I420 = 0x601,    /* Y; U and V planes of half the width and height */
  QUIL_FORMAT_LPI422H = 0x803, /* Y; a plane of U, V pairs */
  QUIL_FORMAT_NV12 = 0x801,    /* Y; a plane of U, V pairs of half the height */
  QUIL_FORMAT_NV21 = 0x802     /* Y; a plane of V, U pairs of half the height */
};

/* Values of QUIL_PROPERTY_ENGINE. */
typedef enum EngineId {
  QUIL_ENGINE_RESET = -1,      /* stored as QUIL_ENGINE_DEFAULT */
  QUIL_ENGINE_HISTOGRAM = 0,   /* colours alone; cannot be chosen through this interface */
  QUIL_ENGINE_COMBINED = 1,    /* follows size, survives occlusion, finds a lost target */
  QUIL_ENGINE_DEFAULT = 2,     /* the same engine */
  QUIL_ENGINE_LITE = 3,        /* keeps the size; finds a lost target */
  QUIL_ENGINE_LITE_LINEAR = 4, /* the same with a linear filter */
  QUIL_ENGINE_SCALE = 5        /* follows size; is lost only off the frame, and for good */
} EngineId;

/* A flag is set by a value above 0 and reads as 1 or 0. Other values are truncated to integers. */
typedef enum PropertyId {
  /* Set only: the index of the primary target; one that does not exist leaves none. Default 0. */
  QUIL_PROPERTY_PRIMARY_INDEX = 0,
  /* With a null tracker only: the EngineId of the trackers created from now on. */
  QUIL_PROPERTY_ENGINE = 1,
  /* Flag: a target's size may change. On, except in the lite engines. */
  QUIL_PROPERTY_SIZE_CHANGE = 2,
  /* Flag, on: go on learning a target's looks while it is held. */
  QUIL_PROPERTY_LEARN_WHILE_HELD = 3,
  /* Flag, on: refuse a touched point that has no distinct object under it. */
  QUIL_PROPERTY_REJECT_POOR_TARGET = 4,
  /* Flag, off: move a marked rectangle onto the object in it. */
  QUIL_PROPERTY_REFINE_NEW_TARGET = 5,
  /* Flag, on: stored and read back, without effect. */
  QUIL_PROPERTY_OPTION_6 = 6,
  /* The least side of a target in pixels, from 12. Default: 4 % of the preview's shorter side,
   * within 24 to 96. Neither size limit may exceed that side; a value below 1 is passed over, and
   * a view change sets both back to their defaults. */
  QUIL_PROPERTY_MIN_SIZE = 7,
  /* The greatest side of a target in pixels. Default: 75 % of the preview's shorter side. */
  QUIL_PROPERTY_MAX_SIZE = 8,
  /* Flag: correct the motion prediction on every held frame. Every new target turns it on. */
  QUIL_PROPERTY_SECOND_FILTER = 9,
  /* Get only, and it WRITES THREE DOUBLES: the predicted shift of target 0 in x and y, and 0. */
  QUIL_PROPERTY_MOTION = 10,
  /* Flag, off: report the smoothed rectangle instead of the measured one. */
  QUIL_PROPERTY_REPORT_SMOOTHED = 11,
  /* Flag, off: let the combined engine steady each result with a filter of its own. */
  QUIL_PROPERTY_REFINE_AFTER_TRACK = 12
} PropertyId;

typedef enum EventId {
  /* As QUIL_SetCamera. The value is three doubles: width, height and view rate. */
  QUIL_EVENT_VIEW_CHANGE = 1,
  /* The picture is about to be disturbed: the combined engine holds on to its targets, and learns
   * them anew, for the next 29 frames. The two differ only in a mode that is stored. No value. */
  QUIL_EVENT_MODE_ON = 2,
  QUIL_EVENT_MODE_OFF = 3
} EventId;

/* A frame, which is only read, and only during the call. 44 bytes on 32-bit ARM. */
typedef struct FrameBuffer {
  uint32_t format; /* a QUIL_FORMAT_ constant */
  int32_t width;
  int32_t height;
  const uint8_t* plane[4]; /* null where the format has no such plane */
  int32_t pitch[4];        /* bytes from one row of the plane to the next */
} FrameBuffer;

/* In frame pixels; right = left + width, bottom = top + height. All zeros means none. */
typedef struct TrackingRect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
} TrackingRect;

/* An array with one entry for each of the tracker's targets. */
typedef TrackingRect TrackingResult;

typedef struct VersionRecord {
  int32_t base;
  int32_t major;
  int32_t minor;
  int32_t build;
  const char* version;
  const char* date; /* of the build, as MM/DD/YYYY */
  const char* notice;
} VersionRecord;

/* Creates a tracker for `targetCount` targets (taken into 0 to 4) in frames of this size, whose
 * sides must lie from 144 to 5600. The caller owns `*handle` until QUIL_Uninitial. A tracker for 0
 * targets takes any size, and passes over properties and events.
 *
 * With a `memoryHandle`, the tracker's memory comes from KorMemAlloc with that handle, which must
 * outlive the tracker. Living trackers cannot have different memory handles. If memory runs out,
 * the process ends.
 *
 * Fails, with `*handle` null, with QUIL_INVALID_ARGUMENT for a bad size or a null `handle`, and
 * QUIL_OPERATION_FAILED for a second memory handle. QUIL_OPERATION_FAILED with a tracker in
 * `*handle` means that it works without face checks; it must be released like any other. */
QUIL_API ResultCode QUIL_Initial2(void* memoryHandle, QUIL_Handle* handle, int width, int height,
                                  int targetCount);

/* QUIL_Initial2 for one target. */
QUIL_API ResultCode QUIL_Initial(void* memoryHandle, QUIL_Handle* handle, int width, int height);

/* Releases a tracker and all its memory. A null tracker is accepted. */
QUIL_API ResultCode QUIL_Uninitial(void* unused, QUIL_Handle handle);

/* Marks the target of an index; the next QUIL_Tracking learns it from its frame. A rectangle
 * without width or height is a touched point: the library looks for the object under it.
 *
 * QUIL_INVALID_ARGUMENT for a bad index, and for a rectangle that is all zeros, leaves the frame,
 * has a side under the minimum size, or has one side more than four times the other. */
QUIL_API ResultCode QUIL_SetTrackingRegion2(void* unused, QUIL_Handle handle, TrackingRect rect,
                                            int index);

/* QUIL_SetTrackingRegion2 for index 0. */
QUIL_API ResultCode QUIL_SetTrackingRegion(void* unused, QUIL_Handle handle, TrackingRect rect);

/* Stops tracking the target of an index. QUIL_INVALID_ARGUMENT for a bad index. */
QUIL_API ResultCode QUIL_StopTrackingID2(void* unused, QUIL_Handle handle, int index);

/* Tracks all targets in the next frame. `result` has an entry for every index: pass it back as the
 * last call left it (zeros at first). Each entry becomes the target's rectangle, which may reach
 * past the frame, or zeros if there is no target or it is lost. A lost target is looked for in
 * every later frame; one that could not be learnt has to be marked again.
 *
 * On QUIL_OK every entry is either all zeros or has left < right and top < bottom, whatever the
 * options and the size rate.
 *
 * QUIL_OK if any target was found or none is marked. If none was found: QUIL_OPERATION_FAILED, or
 * QUIL_INVALID_ARGUMENT for a mark that a view change has moved out of the frame.
 *
 * QUIL_UNSUPPORTED for an unknown format, and QUIL_INVALID_ARGUMENT for a null pointer, a missing
 * plane or a pitch too short for a row, leave `result` as it was. While there is a target, a frame
 * that is not of the preview's size gives QUIL_INVALID_ARGUMENT and zeros in every entry. */
QUIL_API ResultCode QUIL_Tracking(void* unused, QUIL_Handle handle, TrackingResult* result,
                                  const FrameBuffer* frame);

/* Re-teaches a target that has been learnt: it is at `rect` in `frame`. `learningRate`, up to 1, is
 * the weight of these looks against those learnt so far; a negative one leaves the looks and the
 * position alone. Whatever the rate, a lost target counts as found again. A rectangle without width
 * or height declares the target lost. An index without a target is passed over.
 *
 * Frame, rectangle and index are refused as above, a rate over 1 with QUIL_INVALID_ARGUMENT.
 * QUIL_OPERATION_FAILED if the target has not been learnt yet, or cannot be learnt there. */
QUIL_API ResultCode QUIL_Update2(QUIL_Handle handle, const FrameBuffer* frame, TrackingRect rect,
                                 double learningRate, int index);

/* QUIL_Update2 for index 0. */
QUIL_API ResultCode QUIL_Update(QUIL_Handle handle, const FrameBuffer* frame, TrackingRect rect,
                                double learningRate);

/* Sets a PropertyId for all of a tracker's targets or, with a null tracker, for the process.
 * QUIL_INVALID_ARGUMENT for a property that cannot be set this way or a value out of range. */
QUIL_API ResultCode QUIL_SetProperty(QUIL_Handle handle, int id, double value);

/* Reads a PropertyId, likewise. `value` needs room for THREE doubles for QUIL_PROPERTY_MOTION.
 * QUIL_INVALID_ARGUMENT for a property that cannot be read this way or a null `value`. */
QUIL_API ResultCode QUIL_GetProperty(QUIL_Handle handle, int id, double* value);

/* Scales every reported rectangle about its centre, keeping at least a pixel of each side.
 * QUIL_INVALID_ARGUMENT outside 0 to 10. */
QUIL_API ResultCode QUIL_SetROISizeRate(QUIL_Handle handle, double rate);

/* Reports a new preview size and view rate, and moves the targets into the new view. The rate is 1
 * at creation; at 2 the view is twice as wide, and objects look half as large.
 * QUIL_INVALID_ARGUMENT for a size as in QUIL_Initial2, or a rate outside 0.2 to 3. */
QUIL_API ResultCode QUIL_SetCamera(QUIL_Handle handle, int width, int height, double viewRate);

/* Reports an EventId. QUIL_UNSUPPORTED for an unknown one; QUIL_INVALID_ARGUMENT for a view change
 * with a null or bad value. */
QUIL_API ResultCode QUIL_SendEvent(QUIL_Handle handle, int id, const void* value);

/* A constant record that belongs to the library. Never null. */
QUIL_API const VersionRecord* Tolvane_Object_Tracking_GetVersion(void);

#ifdef __cplusplus
}
#endif

#endif /* TOLVANE_OBJECT_TRACKING_H */
