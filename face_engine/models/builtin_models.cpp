/*
 * Builds the three networks into the program, so that no model file is opened at run time. Weights
 * enter as raw bytes through the assembler, while the layer tables are compiled as source and
 * encoded into float headers. builtinModel pairs the two by index and hands out pointers without
 * copying the data.
 */
#include "builtin_models.h"

#include "layer_table.h"

// .incbin copies the bytes unconverted, so the target must store floats in the files' byte order.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the weight files are little-endian");

// Defines the hidden symbols `name`, a file's floats, and `name`Count. The assembler reads the file
// at once, where a compiler would spend seconds on the same numbers as an initialiser.
// clang-format off
#define FACE_ENGINE_EMBED_FLOATS(name, file)                                          \
  asm(".pushsection .rodata." #name ", \"a\"\n"                                       \
      ".globl " #name ", " #name "Count\n"                                            \
      ".hidden " #name ", " #name "Count\n"                                           \
      ".balign 16\n"                                                                  \
      #name ": .incbin \"" FACE_ENGINE_MODELS_DIR "/" file "\"\n"                     \
      #name "Count: .4byte (" #name "Count - " #name ") / 4\n"                        \
      ".popsection\n");                                                               \
  extern "C" __attribute__((visibility("hidden"))) const float name[];                \
  extern "C" __attribute__((visibility("hidden"))) const int name##Count
// clang-format on

FACE_ENGINE_EMBED_FLOATS(kFaceNetwork0Weights, "network0.weights");
// The count is the distance between the two labels over 4: a 4000-byte file gives 1000.
FACE_ENGINE_EMBED_FLOATS(kFaceNetwork1Weights, "network1.weights");
FACE_ENGINE_EMBED_FLOATS(kFaceNetwork2Weights, "network2.weights");

namespace face_engine {
namespace layer_table {

// Entries resolve their names in this namespace. The last one must write the highest blob: if that
// is 41, encode stores a blob count of 42.
constexpr Layer kNetwork0[] = {
#include "network0.layers"
};
constexpr Layer kNetwork1[] = {
#include "network1.layers"
};
constexpr Layer kNetwork2[] = {
#include "network2.layers"
};

}  // namespace layer_table

BuiltinModel builtinModel(int index) {
  // Static, because the returned struct points into these values after the call ends.
  static constexpr auto kHeader0 = layer_table::modelHeader<layer_table::kNetwork0>();
  static constexpr auto kHeader1 = layer_table::modelHeader<layer_table::kNetwork1>();
  static constexpr auto kHeader2 = layer_table::modelHeader<layer_table::kNetwork2>();
  // Row order is the selector's order, and each header must stay beside its own weights.
  const BuiltinModel models[kBuiltinModelCount] = {
      {kHeader0.values, kHeader0.count, kFaceNetwork0Weights, kFaceNetwork0WeightsCount},
      {kHeader1.values, kHeader1.count, kFaceNetwork1Weights, kFaceNetwork1WeightsCount},
      {kHeader2.values, kHeader2.count, kFaceNetwork2Weights, kFaceNetwork2WeightsCount},
  };
  return models[index];
}

}  // namespace face_engine
