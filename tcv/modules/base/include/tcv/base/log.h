// The log: every line that the library writes goes through one sink, under a lock.
#pragma once

namespace tcv {

enum LogLevel : int {
  kLogUnknown,
  kLogVerbose,
  kLogDebug,
  kLogInfo,
  kLogWarning,
  kLogError,
  kLogFatal,
};

constexpr const char* kLogTag = "Tolvane_CV";

using LogSink = int (*)(int level, const char* tag, const char* text, void* userdata);

// The sink at load: writes to the system's log.
int platformLogSink(int level, const char* tag, const char* text, void* userdata);

// Writes to the stdio stream that `userdata` points to.
int fileLogSink(int level, const char* tag, const char* text, void* userdata);

// Returns the sink before, and its userdata if asked. A null sink brings back platformLogSink.
LogSink setLogSink(LogSink sink, void* userdata, void** previousUserdata);

// Both return the sink's result. A formatted line is cut at 1023 characters.
int logText(int level, const char* tag, const char* text);
[[gnu::format(printf, 3, 4)]] int logMessage(int level, const char* tag, const char* fmt, ...);

}  // namespace tcv
