// A program that links this has platform memory functions that count, and that fail on request.
#pragma once

#include <cstddef>
#include <map>

namespace tolvane::test {

// Its address is a memory handle. Releasing a block through another handle ends the process.
struct CountingMemory {
  // Counts the calls made with a null handle.
  static CountingMemory& ofNullHandle();

  std::map<void*, size_t> blocks;  // outstanding, with their sizes
  size_t bytes = 0;                // outstanding
  size_t peakBytes = 0;
  long allocations = 0;  // calls so far, a failed one included
  long failAt = -1;      // the call, counted from 0, that returns null
};

}  // namespace tolvane::test
