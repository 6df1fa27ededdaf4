/*
 * Builds each built-in model into a network and holds its sizes and blob shapes to a fixed table.
 * The loop takes a model's header and weights, builds the net for the channels and side in the row
 * of the same number, turns the blob shapes into one string with describeShapes, and frees the
 * net. The rows must therefore stand in the order that builtinModel numbers the models.
 */
#include <string>

#include <gtest/gtest.h>

#include "builtin_models.h"
#include "net/net_model.h"

namespace face_engine {
namespace {

// The blobs' shapes in order; "*n" marks n equal ones in a row.
std::string describeShapes(const NetModel& net) {
  // A run ends where the next one begins, and its first blob is also compared with itself, which
  // moves `end` past `first`. Shapes 1x48, 1x48 and 1x60 give "1x48*2 1x60 ", with a space after
  // the last run too, so the strings in the table end in a space.
  std::string text;
  for (int first = 0, end = 0; first < net.blobCount; first = end) {
    const NetBlob& blob = net.blobs[first];
    while (end < net.blobCount && haveSameShape(&net.blobs[end], &blob)) ++end;
    for (int i = 0; i < blob.ndims; ++i) text += (i ? "x" : "") + std::to_string(blob.dims[i]);
    text += end - first > 1 ? "*" + std::to_string(end - first) + " " : " ";
  }
  return text;
}

TEST(BuiltinNetworks, UseUpTheirModelsAndHaveTheirShapes) {
  const struct {
    int channels, side, layers, headerLength, weightCount;
    const char* shapes;
  } networks[] = {
      {1, 128, 100, 1047, 377007,
       "1x1x128x128 1x12x64x64*2 1x12x32x32*3 1x24x16x16*15 1x24x8x8*3 1x48x8x8*7 1x48x4x4*3 "
       "1x96x4x4*4 1x96x2x2*4 1x48x8x8 1x48x4x4 1x48x8x8*4 1x16x8x8 1x8x8x16 1x1024 1x20x8x8 "
       "1x8x8x20 1x1280 1x2x1024 1x16x4x4 1x4x4x16 1x256 1x20x4x4 1x4x4x20 1x320 1x2x256 1x12x2x2 "
       "1x2x2x12 1x48 1x15x2x2 1x2x2x15 1x60 1x2x48 1x1328 1x1660 1x2x1328 1x332x5*2 1x1660 "
       "400x6 "},
      {3, 128, 116, 1217, 396363,
       "1x3x128x128 1x12x64x64 1x12x32x32*8 1x12x16x16 1x24x16x16*13 1x24x8x8 1x48x8x8*7 1x48x4x4 "
       "1x96x4x4*4 1x96x2x2*2 1x24x16x16 1x24x8x8 1x24x16x16*4 1x48x8x8 1x48x4x4 1x48x8x8*4 "
       "1x16x16x16*2 1x4096 1x20x16x16 1x16x16x20 1x5120 1x2x4096 1x16x8x8 1x8x8x16 1x1024 "
       "1x20x8x8 1x8x8x20 1x1280 1x2x1024 1x16x4x4 1x4x4x16 1x256 1x20x4x4 1x4x4x20 1x320 1x2x256 "
       "1x12x2x2 1x2x2x12 1x48 1x15x2x2 1x2x2x15 1x60 1x2x48 1x5424 1x6780 1x2x5424 1x1356x5*2 "
       "1x6780 400x6 "},
      {3, 256, 118, 1291, 126600,
       "1x3x256x256 1x20x128x128 1x20x64x64 1x32x64x64 1x32x32x32 1x16x32x32 1x64x32x32*2 "
       "1x16x32x32*2 1x64x32x32*2 1x16x32x32*2 1x64x32x32*2 1x16x32x32 1x64x32x32*2 1x16x32x32*2 "
       "1x64x32x32*2 1x16x32x32*2 1x64x32x32*2 1x16x32x32*2 1x64x32x32 1x64x16x16 1x32x16x16 "
       "1x128x16x16*2 1x32x16x16*2 1x128x16x16*2 1x32x16x16*2 1x128x16x16 1x128x8x8 1x48x8x8 "
       "1x192x8x8*2 1x48x8x8*2 1x192x8x8*2 1x48x8x8*3 1x48x4x4 1x64x4x4 1x8x30x30 1x30x30x8 1x7200 "
       "1x10x30x30 1x30x30x10 1x9000 1x2x7200 1x8x14x14 1x14x14x8 1x1568 1x10x14x14 1x14x14x10 "
       "1x1960 1x2x1568 1x8x6x6 1x6x6x8 1x288 1x10x6x6 1x6x6x10 1x360 1x2x288 1x8x2x2 1x2x2x8 1x32 "
       "1x10x2x2 1x2x2x10 1x40 1x2x32 1x9088 1x11360 1x2x9088 1x2272x5*2 1x11360 400x6 "},
  };
  for (int i = 0; i < kBuiltinModelCount; ++i) {
    SCOPED_TRACE(i);
    // kBuiltinModelCount sets the length of the loop, so a new model needs its own row, or this
    // reads past the table.
    const auto& expected = networks[i];
    const BuiltinModel model = builtinModel(i);
    NetModel* net = nullptr;
    // ASSERT leaves the test at once, so a net that was not built is not read. The checks below
    // are EXPECTs, so the net is still freed after a mismatch.
    ASSERT_EQ(buildNet(nullptr, &net, model.header, model.weights, expected.channels, expected.side,
                       expected.side),
              KVD_OK);
    EXPECT_EQ(net->layerCount, expected.layers);
    // The net's counts and the model's are held to the same number, so the two cannot drift apart
    // unnoticed.
    EXPECT_EQ(net->headerLength, expected.headerLength);
    EXPECT_EQ(model.headerLength, expected.headerLength);
    EXPECT_EQ(net->weightCount, expected.weightCount);
    EXPECT_EQ(model.weightCount, expected.weightCount);
    EXPECT_EQ(describeShapes(*net), expected.shapes);
    freeNet(nullptr, net);
  }
}

}  // namespace
}  // namespace face_engine
