// When an iteration stops.
#pragma once

#include <opencv2/core/types.hpp>

namespace tcv {

struct TermCriteria : cv::TermCriteria {
  using cv::TermCriteria::TermCriteria;
  TermCriteria(const cv::TermCriteria& criteria) : cv::TermCriteria(criteria) {}

  // Gives what is not set its default and caps what is set. Senseless criteria end the process.
  void check(int defaultMaxCount, double defaultEpsilon, int maxCountLimit, double epsilonLimit);
};

}  // namespace tcv
