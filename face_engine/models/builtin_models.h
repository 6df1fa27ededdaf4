// The three detection networks that are compiled into the face engine.
#pragma once

namespace face_engine {

// Constant data that lives as long as the program.
struct BuiltinModel {
  const float* header;
  int headerLength;
  const float* weights;
  int weightCount;
};

constexpr int kBuiltinModelCount = 3;

// `index` is the engine's network selector, and must be below kBuiltinModelCount.
BuiltinModel builtinModel(int index);

}  // namespace face_engine
