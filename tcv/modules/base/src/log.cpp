/*
 * Formats log lines and passes them to the current sink with its userdata. `logMessage` formats
 * into a buffer on its own stack, then goes through `logText`, whose lock covers only the sink
 * call.
 */
#include "tcv/base/log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <utility>

#include "platform_log.h"

namespace tcv {
namespace {

struct LevelInfo {
  int priority;  // of the Android log
  const char* letter;
};

const LevelInfo& levelInfo(int level) {
  static constexpr LevelInfo kLevels[] = {{0, "U"}, {2, "V"}, {3, "D"}, {4, "I"},
                                          {5, "W"}, {6, "E"}, {7, "F"}};
  // A level outside the enum is treated as kLogUnknown, which keeps the index within the table.
  return kLevels[level >= kLogUnknown && level <= kLogFatal ? level : kLogUnknown];
}

LogSink currentSink = platformLogSink;
void* currentUserdata = nullptr;

}  // namespace

int platformLogSink(int level, const char* tag, const char* text, void* /*userdata*/) {
  return platform::writeLog(levelInfo(level).priority, tag, text);
}

int fileLogSink(int level, const char* tag, const char* text, void* userdata) {
  return std::fprintf(static_cast<FILE*>(userdata), "%s/%s: %s\n", levelInfo(level).letter, tag,
                      text);
}

LogSink setLogSink(LogSink sink, void* userdata, void** previousUserdata) {
  if (previousUserdata) *previousUserdata = currentUserdata;
  currentUserdata = userdata;
  // The sink is never null, so `logText` calls it unchecked.
  return std::exchange(currentSink, sink ? sink : platformLogSink);
}

int logText(int level, const char* tag, const char* text) {
  // Not recursive: a sink that logs through these functions would lock it twice.
  static std::mutex mutex;
  const std::lock_guard lock(mutex);
  return currentSink(level, tag, text, currentUserdata);
}

int logMessage(int level, const char* tag, const char* fmt, ...) {
  char line[1024];
  va_list arguments;
  va_start(arguments, fmt);
  std::vsnprintf(line, sizeof line, fmt, arguments);
  va_end(arguments);
  return logText(level, tag, line);
}

}  // namespace tcv
