// A small picture that the built-in networks take for a face.
#pragma once

#include <cstdint>
#include <fstream>
#include <vector>

namespace tolvane::test {

constexpr int kDrawnFaceSide = 64;

// RGB, rows without gaps. The face spans x 16 to 48 and y 13 to 55.
inline std::vector<uint8_t> drawnFace() {
  constexpr int kBytes = kDrawnFaceSide * kDrawnFaceSide * 3;
  std::vector<uint8_t> pixels(kBytes);
  std::ifstream file(TOLVANE_DRAWN_FACE_PATH, std::ios::binary);
  file.exceptions(std::ios::failbit);
  file.seekg(-kBytes, std::ios::end).read(reinterpret_cast<char*>(pixels.data()), kBytes);
  return pixels;
}

}  // namespace tolvane::test
