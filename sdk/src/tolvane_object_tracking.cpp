// The exported functions.
#include "tolvane_object_tracking.h"

#include <cstddef>

#include "apiutils.h"
#include "korbase.h"
#include "tcv/core/rounding.h"
#include "version.h"

using tolvane::MotEngine;
using tolvane::runFunc;
using tolvane::takeResult;

// These structures cross the exported interface, so a field that changes size or moves must stop
// the build. The expected values differ between 32-bit and 64-bit targets because of the pointers
// inside.
static_assert(sizeof(TrackingRect) == 16 && offsetof(TrackingRect, bottom) == 12);
static_assert(sizeof(FrameBuffer) == (sizeof(void*) == 4 ? 44 : 64));
static_assert(offsetof(FrameBuffer, plane) == (sizeof(void*) == 4 ? 12 : 16));
static_assert(offsetof(FrameBuffer, pitch) == sizeof(FrameBuffer) - 16);
static_assert(offsetof(VersionRecord, version) == 16 &&
              sizeof(VersionRecord) == 16 + 3 * sizeof(void*));
// QUIL_SetCamera passes this one on as an untyped pointer, so no padding may creep in between its
// three doubles.
static_assert(sizeof(tolvane::ViewChange) == 3 * sizeof(double));

namespace {

// Read once, when QUIL_Initial2 creates an engine. Changing it has no effect on the choice made
// for engines that already exist.
int globalEngineId = QUIL_ENGINE_DEFAULT;

void dropMemoryManager(void* memoryHandle) {
  // A null handle means that QUIL_Initial2 installed no manager, so there is nothing to take back.
  if (memoryHandle) tcv::setMemoryManager(nullptr, nullptr, nullptr);
}

bool checkGlobalProperty(int id) {
  if (id == QUIL_PROPERTY_ENGINE) return true;
  TCV_ERROR(tcv::kBadArgument, "Invalid property id (%d) for global settings", id);
  return false;
}

// An id outside the range records an error and leaves the earlier choice in force.
void setGlobalEngineId(int id) {
  if (id == QUIL_ENGINE_RESET) {
    globalEngineId = QUIL_ENGINE_DEFAULT;
  } else if (id >= QUIL_ENGINE_COMBINED && id <= QUIL_ENGINE_SCALE) {
    globalEngineId = id;
  } else {
    TCV_ERROR(tcv::kBadArgument, "Invalid engine ID (%d)", id);
  }
}

}  // namespace

ResultCode QUIL_Initial2(void* memoryHandle, QUIL_Handle* handle, int width, int height,
                         int targetCount) {
  if (!handle) {
    TCV_ERROR(tcv::kNullPointer, "Null engine pointer");
    TCV_ERROR(tcv::kNullPointer, "Null engine handler pointer");
    return takeResult();
  }
  *handle = nullptr;
  // The manager goes in before the engine is created, so that it is in place for the engine's
  // allocations. Without a memory handle this step is skipped.
  if (memoryHandle && !tcv::setMemoryManager(KorMemAlloc, KorMemFree, memoryHandle)) {
    return takeResult();
  }
  tolvane::runGuarded(memoryHandle, [&] {
    // Until `release` the unique_ptr owns the engine, so a failed `initialize` destroys it here,
    // while the memory manager is still installed. After `release` the handle owns it, and
    // QUIL_Uninitial has to delete it.
    auto tracker = std::make_unique<MotEngine>(memoryHandle, globalEngineId, targetCount);
    if (tracker->initialize(width, height)) {
      *handle = reinterpret_cast<QUIL_Handle>(tracker.release());
    }
  });
  // The handle was cleared at the start and is set only on success, so null here covers every way
  // of failing.
  if (!*handle) dropMemoryManager(memoryHandle);
  return takeResult();
}

ResultCode QUIL_Initial(void* memoryHandle, QUIL_Handle* handle, int width, int height) {
  return QUIL_Initial2(memoryHandle, handle, width, height, 1);
}

ResultCode QUIL_Uninitial(void* /*unused*/, QUIL_Handle handle) {
  if (!handle) return takeResult();
  return runFunc(handle, [](MotEngine& tracker) {
    // Fetched first because the engine holds it and is gone after the next line. The manager is
    // dropped last, as the delete may still give memory back through it.
    void* memoryHandle = tracker.memoryHandle();
    delete &tracker;
    dropMemoryManager(memoryHandle);
  });
}

ResultCode QUIL_SetTrackingRegion2(void* /*unused*/, QUIL_Handle handle, TrackingRect rect,
                                   int index) {
  return runFunc(handle, [&](MotEngine& tracker) { tracker.set(rect, index); });
}

ResultCode QUIL_SetTrackingRegion(void* unused, QUIL_Handle handle, TrackingRect rect) {
  // Index 0 is the one target of an engine made by QUIL_Initial, which asks for a target count of
  // 1.
  return QUIL_SetTrackingRegion2(unused, handle, rect, 0);
}

ResultCode QUIL_StopTrackingID2(void* /*unused*/, QUIL_Handle handle, int index) {
  return runFunc(handle, [&](MotEngine& tracker) { tracker.stop(index); });
}

ResultCode QUIL_Tracking(void* /*unused*/, QUIL_Handle handle, TrackingResult* result,
                         const FrameBuffer* frame) {
  return runFunc(handle, [&](MotEngine& tracker) { tracker.track(frame, result); });
}

ResultCode QUIL_Update2(QUIL_Handle handle, const FrameBuffer* frame, TrackingRect rect,
                        double learningRate, int index) {
  return runFunc(handle,
                 [&](MotEngine& tracker) { tracker.update(frame, rect, learningRate, index); });
}

ResultCode QUIL_Update(QUIL_Handle handle, const FrameBuffer* frame, TrackingRect rect,
                       double learningRate) {
  return QUIL_Update2(handle, frame, rect, learningRate, 0);
}

ResultCode QUIL_SetProperty(QUIL_Handle handle, int id, double value) {
  // With a handle the property belongs to that engine. Without one the call sets the process-wide
  // default, for which only the engine id is accepted; the value is cut to an integer before its
  // range is checked, so 2.9 counts as 2.
  if (handle) return runFunc(handle, [&](MotEngine& tracker) { tracker.setProperty(id, value); });
  if (checkGlobalProperty(id)) setGlobalEngineId(tcv::truncToInt(value));
  return takeResult();
}

ResultCode QUIL_GetProperty(QUIL_Handle handle, int id, double* value) {
  if (handle) return runFunc(handle, [&](MotEngine& tracker) { tracker.getProperty(id, value); });
  // This check covers the global case alone; with a handle the pointer goes to the engine as it
  // is. For a refused id `*value` stays unwritten.
  if (!value) {
    TCV_ERROR(tcv::kNullPointer, "Null value pointer");
  } else if (checkGlobalProperty(id)) {
    *value = globalEngineId;
  }
  return takeResult();
}

ResultCode QUIL_SetROISizeRate(QUIL_Handle handle, double rate) {
  return runFunc(handle, [&](MotEngine& tracker) { tracker.setRoiSizeRate(rate); });
}

ResultCode QUIL_SetCamera(QUIL_Handle handle, int width, int height, double viewRate) {
  // Lives on this stack frame, so the receiver of the event may use the pointer only during the
  // call.
  const tolvane::ViewChange view{static_cast<double>(width), static_cast<double>(height), viewRate};
  return QUIL_SendEvent(handle, QUIL_EVENT_VIEW_CHANGE, &view);
}

ResultCode QUIL_SendEvent(QUIL_Handle handle, int id, const void* value) {
  return runFunc(handle, [&](MotEngine& tracker) { tracker.sendEvent(id, value); });
}

// Points to a constant of the library, which the caller must not free.
const VersionRecord* Tolvane_Object_Tracking_GetVersion(void) { return &tolvane::kVersion; }
