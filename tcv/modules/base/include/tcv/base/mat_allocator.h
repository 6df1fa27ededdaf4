// Fits OpenCV to the library's rules: matrices come from fastMalloc, and nothing runs in parallel.
#pragma once

#include <opencv2/core/mat.hpp>

namespace tcv {

// Both switches are process-wide in OpenCV. With the usual private copy nobody else can see them;
// for a build that shares OpenCV with its host, they hold only while a scope lives.
class OpenCvScope {
 public:
  OpenCvScope();
  OpenCvScope(const OpenCvScope&) = delete;
  OpenCvScope& operator=(const OpenCvScope&) = delete;
  ~OpenCvScope();

 private:
  cv::MatAllocator* hostAllocator_;
  int hostThreads_ = 0;
};

}  // namespace tcv
