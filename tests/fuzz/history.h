// Plays a string of bytes as everything that a caller might do to the C interface. A fault ends the
// process: through a sanitizer, an assertion, an exception that reached the interface, a result
// that breaks the header's promises, or memory that was not given back.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tolvane::test {

// How deep a history got.
struct HistoryDepth {
  int found = 0;       // frames on which a target was found
  int foundAgain = 0;  // of those, the ones that followed a loss
};

HistoryDepth playHistory(const uint8_t* data, size_t size);

}  // namespace tolvane::test
