/*
 * Turns stopping criteria into a count and an epsilon that are both filled in, while `type` keeps
 * saying which of them the caller set.
 */
#include "tcv/core/funcs.h"

#include <algorithm>

#include "tcv/base/error.h"

namespace tcv {

void TermCriteria::check(int defaultMaxCount, double defaultEpsilon, int maxCountLimit,
                         double epsilonLimit) {
  if (type & ~(COUNT | EPS)) TCV_FATAL(kBadArgument, "Unknown type of term criteria");
  if ((type & COUNT) && maxCount <= 0) {
    TCV_FATAL(kBadArgument, "Iterations flag is set and maximum number of iterations is <= 0");
  }
  if ((type & EPS) && epsilon < 0) {
    TCV_FATAL(kBadArgument, "Accuracy flag is set and epsilon is < 0");
  }
  if (type == 0) {
    TCV_FATAL(kBadArgument,
              "Neither accuracy nor maximum iterations number flags are set in criteria type");
  }
  // With only COUNT set, a count of 50 and a limit of 30 give 30. Defaults are not capped.
  maxCount = type & COUNT ? std::min(maxCount, maxCountLimit) : defaultMaxCount;
  epsilon = type & EPS ? std::min(epsilon, epsilonLimit) : defaultEpsilon;
}

}  // namespace tcv
