// What every exported function has in common: the handle check, the choice of allocator, the net
// under OpenCV's exceptions, and the result code.
#pragma once

#include <exception>
#include <new>

#include "mot_engine.h"
#include "tcv/base/error.h"
#include "tcv/base/mat_allocator.h"

namespace tolvane {

constexpr ResultCode getResultCode(int code) {
  switch (code) {
    case tcv::kNoError:
      return QUIL_OK;
    case tcv::kUnspecifiedError:
    case tcv::kInternalError:
    case tcv::kNoConvergence:
    case tcv::kObjectNotFound:
    case tcv::kAssertionFailed:
    case tcv::kBadInvokeLogic:
    case tcv::kOperationFailed:
    case tcv::kOpenClInitError:
    case tcv::kGpuApiError:
    case tcv::kOpenGlApiError:
      return QUIL_OPERATION_FAILED;
    case tcv::kNoMemory:
      return QUIL_OUT_OF_MEMORY;
    case tcv::kInPlaceNotSupported:
    case tcv::kNotSupported:
    case tcv::kUnsupportedFormat:
    case tcv::kNotImplemented:
    case tcv::kDoubleNotSupported:
      return QUIL_UNSUPPORTED;
    case tcv::kNotFound:
      return QUIL_NOT_FOUND;
    case tcv::kParsingError:
      return QUIL_PARSING_ERROR;
    case tcv::kIoError:
      return QUIL_IO_ERROR;
    default:
      return code >= tcv::kBadArgument && code <= tcv::kCorruptedMemory ? QUIL_INVALID_ARGUMENT
                                                                        : QUIL_OTHER_FAILURE;
  }
}

inline ResultCode takeResult() { return getResultCode(tcv::takeErrorCode()); }

// Runs an operation for a tracker with this memory handle. One without a handle may outlive another
// tracker's, so it must not use it. An exception that arrives here is a fault of ours.
template <typename Operation>
void runGuarded(void* memoryHandle, Operation operation) noexcept {
  try {
    const tcv::MemoryManagerBypass bypass(memoryHandle == nullptr);
    const tcv::OpenCvScope openCv;
    operation();
  } catch (const cv::Exception& exception) {
    TCV_ERROR(exception.code == cv::Error::StsNoMem ? tcv::kNoMemory : tcv::kInternalError,
              "%.900s", exception.what());
  } catch (const std::bad_alloc& exception) {
    TCV_ERROR(tcv::kNoMemory, "%.900s", exception.what());
  } catch (const std::exception& exception) {
    TCV_ERROR(tcv::kInternalError, "%.900s", exception.what());
  }
}

// Runs an operation on the tracker behind a handle, if there is one.
template <typename Operation>
ResultCode runFunc(QUIL_Handle handle, Operation operation) {
  auto* tracker = reinterpret_cast<MotEngine*>(handle);
  if (!tracker) {
    TCV_ERROR(tcv::kNullPointer, "Null engine handle");
  } else if (!MotEngine::isValid(tracker)) {
    TCV_ERROR(tcv::kBadDataPointer, "Invalid engine handle");
  } else {
    runGuarded(tracker->memoryHandle(), [&] { operation(*tracker); });
  }
  return takeResult();
}

}  // namespace tolvane
