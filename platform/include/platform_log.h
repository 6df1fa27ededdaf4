// The system's log: the Android log on Android, standard error anywhere else.
#pragma once

namespace platform {

// Writes one line at an Android log priority. Negative on failure.
int writeLog(int priority, const char* tag, const char* text);

}  // namespace platform
