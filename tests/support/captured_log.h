// Collects what the library logs while it lives, for programs that link the support library itself.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tcv/base/log.h"

namespace tolvane::test {

class CapturedLog {
 public:
  CapturedLog() { previousSink_ = tcv::setLogSink(append, &lines_, &previousUserdata_); }
  CapturedLog(const CapturedLog&) = delete;
  CapturedLog& operator=(const CapturedLog&) = delete;
  ~CapturedLog() { tcv::setLogSink(previousSink_, previousUserdata_, nullptr); }

  // The lines since the last call.
  std::vector<std::string> take() { return std::exchange(lines_, {}); }

 private:
  static int append(int /*level*/, const char* /*tag*/, const char* text, void* lines) {
    static_cast<std::vector<std::string>*>(lines)->emplace_back(text);
    return 1;
  }

  std::vector<std::string> lines_;
  tcv::LogSink previousSink_;
  void* previousUserdata_ = nullptr;
};

}  // namespace tolvane::test
