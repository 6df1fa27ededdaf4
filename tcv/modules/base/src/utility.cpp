/*
 * Keeps a locked stack of start times and one random generator shared by all callers.
 */
#include "tcv/base/utility.h"

#include <mutex>

#include "tcv/base/error.h"

namespace tcv {

int64_t tictoc(bool start) {
  constexpr int kStackSize = 16;
  static int64_t stack[kStackSize];
  static int depth = 0;
  static std::mutex mutex;

  const std::lock_guard lock(mutex);
  const int64_t now = cv::getTickCount();
  if (start) {
    stack[depth++] = now;
    // Checked after the push: the sixteenth outstanding start fills the last slot and ends the
    // process.
    if (depth >= kStackSize) {
      TCV_FATAL(kBadInvokeLogic, "Too much calls to 'tic()' without calls to 'toc()'.");
    }
    return now;
  }
  if (depth == 0) TCV_FATAL(kBadInvokeLogic, "No previous call to 'tic()' has been made.");
  return now - stack[--depth];
}

cv::RNG& theRNG() {
  static cv::RNG generator(kInitialRngState);
  return generator;
}

}  // namespace tcv
