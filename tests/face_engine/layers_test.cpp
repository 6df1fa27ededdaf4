/*
 * Builds small networks by hand, runs them and compares the shapes and values of their blobs with
 * figures worked out on paper. Blob 0 is the network's input; adding a layer or a constant returns
 * the index of its first output blob, which later layers take as input. The tests at the end cover
 * failure instead: models that cannot be built, a layer that fails while running, and a change of
 * input size that runs out of memory.
 */
#include <cmath>

#include <gmock/gmock.h>

#include "hand_model.h"

namespace face_engine::test {
namespace {

using testing::ElementsAre;

auto areNear(const Floats& expected) {
  return testing::Pointwise(testing::FloatNear(1e-5f), expected);
}

// The input shape has no batch dimension, while the expected output shape starts with it. The
// weights are one flat list in which the biases follow the kernel.
struct LayerCase {
  const char* name;
  Ints inputShape;  // channels, height, width
  Floats input;
  int type;
  Floats params;
  Floats weights;
  Ints shape;
  Floats output;
};

// In the first case the row 1, 2 is padded with a zero at both ends, so the weights 1 and 10 with
// bias 0.5 give 10.5, 21.5 and 2.5; the stride then skips to the row 5, 6. The overlapping
// deconvolution spreads 1 and 2 into 1, 2, 5, 4, 6, crops one value at each end and adds 0.5,
// which leaves 2.5, 5.5, 4.5. In the maximum case the windows that hang over the edge take in a
// zero, which beats the negative inputs.
TEST(Layers, GiveTheWorkedFigures) {
  // With the inputs 0 and ln 3 the exponentials are 1 and 3, so softmax gives 0.25 and 0.75, and
  // the sigmoid of ln 3 is 3 / (3 + 1) = 0.75.
  const float ln3 = std::log(3.0f);
  // clang-format off
  const LayerCase cases[] = {
      {"convolution 2 wide, padded sideways, strided downward", {1, 3, 2}, ramp(6, 1),
       kConvolution, {1, 1, 2, 1, 1, 0, 1, 2, 1, 1}, {1, 10, 0.5},
       {1, 1, 2, 3}, {10.5, 21.5, 2.5, 50.5, 65.5, 6.5}},
      {"grouped, dilated convolution without bias", {2, 1, 5}, ramp(10),
       kConvolution, {2, 2, 3, 1, 0, 0, 1, 1, 2, 0}, {1, 1, 1, 1, 0, -1}, {1, 2, 1, 1}, {6, -4}},
      {"deconvolution, overlapping and cropped", {1, 1, 2}, {1, 2},
       kDeconvolution, {1, 2, 3, 1, 1, 0, 2, 1, 1, 1}, {1, 2, 3, 10, 20, 30, 0.5, 0},
       {1, 2, 1, 3}, {2.5, 5.5, 4.5, 20, 50, 40}},
      {"grouped, dilated deconvolution", {4, 1, 1}, {1, 2, 3, 4},
       kDeconvolution, {2, 2, 1, 2, 0, 0, 1, 1, 2, 0}, {1, 2, 10, 20, 1, 0, 0, 1},
       {1, 2, 3, 1}, {21, 0, 42, 3, 0, 4}},
      {"leaky ReLU", {2, 1, 1}, {-2, 3}, kRelu, {0.25}, {}, {1, 2, 1, 1}, {-0.5, 3}},
      {"PReLU", {2, 1, 2}, {-2, 3, -2, 3}, kPrelu, {0}, {0.5, 2}, {1, 2, 1, 2}, {-1, 3, -4, 3}},
      {"shared PReLU", {2, 1, 1}, {-2, -4}, kPrelu, {1}, {0.5}, {1, 2, 1, 1}, {-1, -2}},
      {"sigmoid", {2, 1, 1}, {0, ln3}, kSigmoid, {}, {}, {1, 2, 1, 1}, {0.5, 0.75}},
      {"softmax across planes", {2, 1, 2}, {0, 500, ln3, 500}, kSoftmax, {1}, {},
       {1, 2, 1, 2}, {0.25, 0.5, 0.75, 0.5}},
      {"softmax along rows", {1, 2, 2}, {0, ln3, -500, -500}, kSoftmax, {3}, {},
       {1, 1, 2, 2}, {0.25, 0.75, 0.5, 0.5}},
      {"maximum over a zero overhang", {1, 4, 4}, ramp(16, -16),
       kPooling, {3, 3, 0, 0, 2, 2, 0, 0}, {}, {1, 1, 2, 2}, {-6, 0, 0, 0}},
      {"average that counts the overhang", {1, 4, 4}, Floats(16, 9),
       kPooling, {3, 3, 0, 0, 2, 2, 0, 1}, {}, {1, 1, 2, 2}, {9, 6, 6, 4}},
      {"no window starts in the padding", {1, 3, 3}, ramp(9, 1),
       kPooling, {2, 2, 1, 1, 2, 2, 0, 0}, {}, {1, 1, 2, 2}, {1, 3, 7, 9}},
      {"global average", {2, 1, 3}, ramp(6), kPooling, {0, 0, 0, 0, 0, 0, 1, 1}, {},
       {1, 2, 1, 1}, {1, 4}},
      {"inner product", {2, 1, 2}, {1, 2, 3, 4}, kInnerProduct, {2, 1},
       {1, 1, 1, 1, 0, 0, 10, 0, 0.5, -1}, {1, 2}, {10.5, 29}},
      {"flatten", {2, 2, 2}, ramp(8), kFlatten, {1, -1}, {}, {1, 8}, ramp(8)},
      {"flatten in the middle", {2, 2, 2}, ramp(8), kFlatten, {1, 2}, {}, {1, 4, 2}, ramp(8)},
      {"reshape", {5, 2, 2}, ramp(20), kReshape, {0, 3, 0, -1, 5}, {}, {1, 4, 5}, ramp(20)},
      {"reshape behind an axis", {2, 2, 2}, ramp(8), kReshape, {2, 1, -1}, {}, {1, 2, 4}, ramp(8)},
      {"channel shuffle", {6, 1, 1}, ramp(6), kChannelShuffle, {2}, {},
       {1, 6, 1, 1}, {0, 3, 1, 4, 2, 5}},
      {"upsample", {2, 1, 2}, {1, 2, 3, 4}, kUpsample, {2, 3}, {},
       {1, 2, 2, 4}, {3, 3, 6, 6, 3, 3, 6, 6, 9, 9, 12, 12, 9, 9, 12, 12}},
  };
  // clang-format on
  for (const LayerCase& c : cases) {
    SCOPED_TRACE(c.name);
    HandModel model(c.inputShape[0], c.inputShape[1], c.inputShape[2]);
    const int out = model.add(c.type, c.params, {0}, c.weights);
    ASSERT_EQ(model.run(c.input), KVD_OK);
    // The layer must claim exactly the weights it was given; a wrong count would shift the weights
    // of any layer behind it.
    EXPECT_EQ(model.net->weightCount, static_cast<int>(c.weights.size()));
    EXPECT_EQ(model.shape(out), c.shape);
    EXPECT_THAT(model.values(out), areNear(c.output));
  }
}

TEST(Layers, InputSubtractsOneMeanOrOneForEachChannel) {
  // The figures are the scale, the number of means and the means. The mean goes off before
  // scaling: (10 - 4) * 0.5 = 3 and (20 - 4) * 0.5 = 8, or (20 - 8) * 0.5 = 6 with a mean of its
  // own.
  HandModel shared(2, 1, 1, {0.5, 1, 4});
  HandModel separate(2, 1, 1, {0.5, 2, 4, 8});
  ASSERT_EQ(shared.run({10, 20}), KVD_OK);
  ASSERT_EQ(separate.run({10, 20}), KVD_OK);
  EXPECT_THAT(shared.values(0), ElementsAre(3, 8));
  EXPECT_THAT(separate.values(0), ElementsAre(3, 6));
}

TEST(Layers, PermuteReadsPlanesAndWritesFlat) {
  HandModel model(2, 2, 3);
  // The axes are reordered to 0, 2, 3, 1, which puts the channel last. The second plane starts at
  // 6, so the flat result pairs 0 with 6, 1 with 7 and so on.
  const int permuted = model.add(kPermute, {4, 0, 2, 3, 1}, {0});
  const int flat = model.add(kFlatten, {1, -1}, {permuted});
  ASSERT_EQ(model.run(ramp(12)), KVD_OK);
  EXPECT_THAT(model.shape(permuted), ElementsAre(1, 2, 3, 2));
  EXPECT_THAT(model.values(flat), ElementsAre(0, 6, 1, 7, 2, 8, 3, 9, 4, 10, 5, 11));
}

TEST(Layers, JoinAndPartBlobs) {
  HandModel model(3, 1, 1);
  const int squared = model.add(kEltwise, {0, 0}, {0, 0});
  // Operation 1 adds, and a blob may be listed twice: 0.5 + 0.25 + 0.5 = 1.25.
  const int sum = model.add(kEltwise, {1, 0}, {0, squared, 0});
  // The second figure counts the coefficients that follow, so this is 2 * 0.5 + 3 * 0.25 = 1.75
  // for the first element.
  const int weighted = model.add(kEltwise, {1, 2, 2, 3}, {0, squared});
  // Operation 7 acts as the maximum.
  const int larger = model.add(kEltwise, {7, 0}, {0, squared});
  // A layer with several outputs gets consecutive blobs, so split + 1 is the second part.
  const int split = model.add(kSplit, {1, 1, 1}, {0}, {}, 2);
  // The two inputs are joined first, as 0.5, 0.25, -2, 4, 3, 9, and then cut at positions 1 and 4.
  const int slice = model.add(kSlice, {2, 2, 1, 4}, {0, squared}, {}, 3);
  const int joined = model.add(
      kConcat, {2}, {model.constant({1, 2, 3, 4}, {1, 2, 2}), model.constant({5, 6}, {1, 2, 1})});
  // The two slopes go with the two rows, so the first row is scaled by 2 and the -1 in the second
  // by 3.
  const int sloped = model.add(kPrelu, {0}, {model.constant({-1, -1, -1, 1}, {1, 2, 2})}, {2, 3});
  ASSERT_EQ(model.run({0.5, -2, 3}), KVD_OK);

  EXPECT_THAT(model.values(squared), ElementsAre(0.25, 4, 9));
  EXPECT_THAT(model.values(sum), ElementsAre(1.25, 0, 15));
  EXPECT_THAT(model.values(weighted), ElementsAre(1.75, 8, 33));
  EXPECT_THAT(model.values(larger), ElementsAre(0.5, 4, 9));
  EXPECT_THAT(model.values(split), ElementsAre(0.5));
  EXPECT_THAT(model.values(split + 1), ElementsAre(-2, 3));
  EXPECT_THAT(model.values(slice), ElementsAre(0.5));
  EXPECT_THAT(model.values(slice + 1), ElementsAre(0.25, -2, 4));
  EXPECT_THAT(model.values(slice + 2), ElementsAre(3, 9));
  EXPECT_THAT(model.values(joined), ElementsAre(1, 2, 5, 3, 4, 6));
  EXPECT_THAT(model.values(sloped), ElementsAre(-2, -2, -3, 1));
}

TEST(Layers, PriorBoxesCoverAllCellsOrTheInteriorOnes) {
  HandModel model(1, 3, 4);
  // The image of 64 x 96 over 4 x 3 cells makes a cell 16 wide and 32 high. The second square has
  // side sqrt(8 * 32) = 16. Of the three ratios 4, 1 and 0.25, the 1 adds no box, which leaves
  // four boxes for each cell.
  const int all = model.add(kPriorBox, {1, 8, 1, 32, 1, 3, 4, 1, 0.25, 64, 96}, {0, 0});
  // The image size of 0 is replaced by that of the blob, 4 x 3, so a cell is one unit wide. The
  // interior is columns 1 and 2 of row 1; the first box runs from 1 to 2, or 0.25 to 0.5 of the
  // width.
  const int interior = model.add(kInteriorPriorBox, {1, 1, 0, 1, 0, 0, 0}, {0, 0});
  ASSERT_EQ(model.run(), KVD_OK);

  // The first cell is centred on (8, 16): squares of 8 and 16, then 16 x 4 and 4 x 16.
  EXPECT_THAT(model.shape(all), ElementsAre(1, 2, 12 * 4 * 4));
  Floats firstCell = model.values(all);
  firstCell.resize(16);
  // Undoes the division by the image size, x by 64 and y by 96, so that the expected boxes are in
  // pixels.
  for (int i = 0; i < 16; ++i) firstCell[i] *= i % 2 ? 96 : 64;
  EXPECT_THAT(firstCell, areNear({4, 12, 12, 20, 0, 8, 16, 24, 0, 14, 16, 18, 6, 8, 10, 24}));
  EXPECT_THAT(model.values(interior), areNear({0.25, 1 / 3.f, 0.5, 2 / 3.f, 0.5, 1 / 3.f, 0.75,
                                               2 / 3.f, 0.1, 0.1, 0.2, 0.2, 0.1, 0.1, 0.2, 0.2}));
}

// The variances 0.1, 0.1, 0.2, 0.2 go behind the last box, once for each box, and form the second
// half of the blob. The length is read once at the start because the loop makes the vector grow.
int addPriors(HandModel& model, Floats boxes) {
  for (size_t i = 0, n = boxes.size(); i < n; i += 4) boxes.insert(boxes.end(), {.1, .1, .2, .2});
  return model.constant(boxes, {1, 2, -1});
}

TEST(Layers, DetectionOutputSortsAndSuppressesWithinEachClass) {
  // The second prior overlaps the first by exactly the threshold, the third by more.
  HandModel model(1, 1, 1);
  // Zero offsets leave the boxes at their priors. Scores come three to a prior, with class 0
  // first. In class 1 the third prior overlaps the first by 0.75 and goes, while the second, at
  // exactly 0.5, stays; class 2 keeps the third prior, as suppression does not cross classes.
  const Ints inputs = {model.constant(Floats(12, 0)),
                       model.constant({0, 0.9, 0.2, 0, 0.5, 0, 0, 0.8, 0.7}),
                       addPriors(model, {0, 0, 1, 1, 0, 0, 1, 0.5, 0, 0.25, 1, 1})};
  const int all = model.add(kDetectionOutput, {3, 1, 0.5, 9, 9, 0, 0.3}, inputs);
  // The fourth figure limits the candidates of a class before suppression, which leaves one row
  // for each of the two classes. The fifth, used next, limits the rows over all classes.
  const int topOne = model.add(kDetectionOutput, {3, 1, 0.5, 1, 9, 0, 0.3}, inputs);
  const int keepOne = model.add(kDetectionOutput, {3, 1, 0.5, 9, 1, 0, 0.3}, inputs);
  const int none = model.add(kDetectionOutput, {3, 1, 0.5, 9, 9, 0, 0.95}, inputs);
  ASSERT_EQ(model.run(), KVD_OK);
  EXPECT_THAT(model.values(all),
              areNear({1, 0.9, 0, 0, 1, 1, 2, 0.7, 0, 0.25, 1, 1, 1, 0.5, 0, 0, 1, 0.5}));
  EXPECT_THAT(model.shape(topOne), ElementsAre(2, 6));
  EXPECT_THAT(model.shape(keepOne), ElementsAre(1, 6));
  EXPECT_THAT(model.shape(none), ElementsAre(0, 6));
}

TEST(Layers, DetectionOutputDecodesTwiceBehindAFirstStage) {
  // Class 1 of the first prior is doubled in width, then moved by a tenth of its new size.
  HandModel model(1, 1, 1);
  Floats first(16, 0), second(16, 0);
  // Index 6 is the width offset of class 1 of the first prior; times the variance 0.2 it gives ln
  // 2, so 0..1 becomes -0.5..1.5.
  first[6] = std::log(2.0f) / 0.2f;
  // The move is 0.1 of the new size, 0.2 across and 0.1 down, which ends at -0.3, 0.1, 1.7, 1.1.
  second[4] = second[5] = 1;
  // The second prior scores 0.9 here but 0.05 in the first stage, below the limit of 0.1, so it is
  // dropped. The first prior, at exactly 0.1, passes.
  const int out = model.add(kDetectionOutput, {2, 0, 0.5, 9, 9, 0.1, 0.3},
                            {model.constant(second), model.constant({0, 0.6, 0, 0.9}),
                             addPriors(model, {0, 0, 1, 1, 5, 5, 6, 6}),
                             model.constant({0, 0.1, 1, 0.05}), model.constant(first)});
  ASSERT_EQ(model.run(), KVD_OK);
  EXPECT_THAT(model.values(out), areNear({1, 0.6, -0.3, 0.1, 1.7, 1.1}));
}

TEST(Layers, ProposalDecodesClipsAndSuppressesAnchors) {
  // One 8 x 8 anchor on four cells, 8 pixels apart. The second cell's moves onto the first's.
  HandModel model(1, 12, 24);
  const int scores = model.constant({0, 0, 0, 0, 0.5, 0.9, 0.2, 0.4}, {1, 2, 2, 2});
  Floats deltas(16, 0);
  // The offset moves the second cell's box by -0.875 * 8 = -7, from 8..15 to 1..8. Its score of
  // 0.9 beats the 0.5 of the first cell's box, which is suppressed.
  deltas[1] = -0.875;
  // The last cell's box becomes 16 wide about its centre, 4..19, and its lower edge is clipped
  // from 15 to 11, the last row of the input.
  deltas[11] = std::log(2.0f);
  const int out = model.add(kProposal, {8, 7, 1, 1, 1, 1, 3},
                            {scores, model.constant(deltas, {1, 4, 2, 2}), 0});
  ASSERT_EQ(model.run(), KVD_OK);
  EXPECT_THAT(model.values(out), areNear({0, 4, 8, 19, 11, 0, 1, 0, 8, 7, 0, 0, 0, 0, 0}));
}

TEST(Layers, RoiPoolingTakesEachBinFromItsOwnMap) {
  HandModel model(4, 2, 4);
  // At scale 0.5 the first region covers the whole 4 x 2 map, so a bin averages two neighbours:
  // bin 0 takes 0 and 1 from plane 0, and bin 1 takes 10 and 11 from plane 1. The second region
  // lies to the right of the map and gives zeros.
  const int regions = model.constant({0, 0, 0, 7.2, 3, 0, 20, 0, 30, 3}, {2, 5});
  const int out = model.add(kPsRoiPooling, {0.5, 1, 2}, {0, regions});
  ASSERT_EQ(model.run(ramp(32)), KVD_OK);
  EXPECT_THAT(model.shape(out), ElementsAre(2, 1, 2, 2));
  EXPECT_THAT(model.values(out), ElementsAre(0.5, 10.5, 20.5, 30.5, 0, 0, 0, 0));
}

TEST(Runtime, RefusesImpossibleModelsAndKeepsNothing) {
  const struct {
    const char* name;
    int type;
    Floats params;
    Ints inputs;
  } cases[] = {
      {"unknown type", 23, {}, {0}},
      {"too many inputs", kRelu, {0}, {0, 0}},
      {"no such blob", kRelu, {0}, {9}},
      {"three axes", kPermute, {3, 0, 1, 2}, {0}},
      {"two inferred dimensions", kReshape, {0, 2, -1, -1}, {0}},
      {"five dimensions", kReshape, {2, 3, 0, 0, 1}, {0}},
      {"no cut", kSlice, {1, 0}, {0}},
      {"too few parts", kSplit, {1, 1, 1}, {0}},
      {"unequal shapes", kEltwise, {1, 0}, {0, 1}},
      {"stride 0", kConvolution, {1, 1, 1, 1, 0, 0, 0, 1, 1, 0}, {0}},
      {"max sizes that do not pair", kPriorBox, {2, 8, 9, 1, 16, 0, 0, 0, 0}, {0, 0}},
      {"six ratios", kPriorBox, {1, 8, 0, 1, 6, 2, 3, 4, 5, 6, 7, 0, 0}, {0, 0}},
      {"four inputs", kDetectionOutput, {2, 1, 0.5, 9, 9, 0, 0.3}, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    HandModel model(2, 2, 2);
    // A good layer comes first, so the refusal happens in a model that is partly described. It
    // also supplies blob 1, whose shape differs from that of the input.
    model.add(kFlatten, {1, -1}, {0});
    model.add(c.type, c.params, c.inputs);
    EXPECT_EQ(model.build(), KVD_INVALID_PARAMETER) << c.name;
    EXPECT_EQ(model.memory.bytes, 0u) << c.name;
  }
}

TEST(Runtime, ReportsTheFirstLayerThatFails) {
  // The operator refuses an even kernel with a dilation.
  HandModel model(1, 3, 3);
  model.add(kConvolution, {1, 1, 2, 2, 0, 0, 1, 1, 2, 0}, {0}, {1, 1, 1, 1});
  const int later = model.add(kSigmoid, {}, {0});
  ASSERT_EQ(model.build(), KVD_OK);
  // The sigmoid reads the input, not the failed result, so it could run. The sevens show whether
  // it did.
  std::fill_n(model.net->blobs[later].data, 9, 7.0f);
  EXPECT_EQ(model.run(), KVD_INVALID_PARAMETER);
  EXPECT_EQ(model.values(later), Floats(9, 7));
}

TEST(Runtime, TakesAnotherInputSizeOnlyWithReshape) {
  HandModel model(1, 1, 1);
  const int out = model.add(kDeconvolution, {1, 1, 1, 1, 0, 0, 1, 1, 1, 1}, {0}, {1, 100});
  ASSERT_EQ(model.run(), KVD_OK);
  const Floats input = ramp(15);
  const auto run = [&](bool reshape) {
    // The width comes before the height, so this input has 3 rows of 5.
    return runNet(&model.memory, model.net, input.data(), 1, 5, 3, reshape);
  };
  EXPECT_EQ(run(false), KVD_INVALID_PARAMETER);

  // An allocation now fails during the reshape. The new size must still be refused without reshape
  // afterwards, and the next try with memory must succeed.
  model.memory.failAt = model.memory.allocations + 1;
  EXPECT_EQ(run(true), KVD_OUT_OF_MEMORY);
  EXPECT_EQ(run(false), KVD_INVALID_PARAMETER);

  ASSERT_EQ(run(true), KVD_OK);
  EXPECT_THAT(model.shape(out), ElementsAre(1, 1, 3, 5));
  EXPECT_EQ(model.values(out), ramp(15, 100));
}

}  // namespace
}  // namespace face_engine::test
