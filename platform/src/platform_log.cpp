/*
 * Sends a line to Android's log or, elsewhere, to standard error, where the priority is dropped
 * and a newline added.
 */
#include "platform_log.h"

#ifdef __ANDROID__
#include <android/log.h>
#else
#include <cstdio>
#endif

namespace platform {

int writeLog([[maybe_unused]] int priority, const char* tag, const char* text) {
#ifdef __ANDROID__
  return __android_log_write(priority, tag, text);
#else
  return std::fprintf(stderr, "%s: %s\n", tag, text);
#endif
}

}  // namespace platform
